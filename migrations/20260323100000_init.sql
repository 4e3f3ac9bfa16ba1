-- migrations/20260323100000_init.sql
-- Migrations for Tesmora
CREATE TABLE IF NOT EXISTS projects (
    id TEXT PRIMARY KEY,
    title TEXT NOT NULL,
    description TEXT,
    created_at DATETIME DEFAULT (datetime('now')),
    updated_at DATETIME DEFAULT (datetime('now')),
    theme_id TEXT DEFAULT 'default'
);

CREATE TABLE IF NOT EXISTS steps (
    id TEXT PRIMARY KEY,
    project_id TEXT NOT NULL,
    order_index INTEGER NOT NULL,
    action_type TEXT,
    instruction_raw TEXT,
    instruction_edited TEXT,
    window_title TEXT,
    process_name TEXT,
    image_path TEXT NOT NULL,
    click_x INTEGER,
    click_y INTEGER,
    is_masked BOOLEAN DEFAULT 0,
    FOREIGN KEY (project_id) REFERENCES projects(id) ON DELETE CASCADE
);

CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY,
    value TEXT
);
