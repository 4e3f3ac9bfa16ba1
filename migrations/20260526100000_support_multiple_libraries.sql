-- migrations/20260526100000_support_multiple_libraries.sql
CREATE TABLE IF NOT EXISTS project_libraries (
    project_id TEXT NOT NULL,
    library_id TEXT NOT NULL,
    PRIMARY KEY (project_id, library_id),
    FOREIGN KEY (project_id) REFERENCES projects(id) ON DELETE CASCADE
);

INSERT OR IGNORE INTO project_libraries (project_id, library_id)
SELECT id, library_id FROM projects WHERE library_id IS NOT NULL;
