-- migrations/20260529120000_add_project_lock_fields.sql
ALTER TABLE projects ADD COLUMN lock_machine_id TEXT;
ALTER TABLE projects ADD COLUMN lock_display_name TEXT;
ALTER TABLE projects ADD COLUMN lock_expires_at DATETIME;
