-- migrations/20260526000000_add_project_library_id.sql
ALTER TABLE projects ADD COLUMN library_id TEXT;
