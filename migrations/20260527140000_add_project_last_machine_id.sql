-- migrations/20260527140000_add_project_last_machine_id.sql
ALTER TABLE projects ADD COLUMN last_machine_id TEXT;
