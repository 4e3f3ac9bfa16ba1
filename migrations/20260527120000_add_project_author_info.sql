-- migrations/20260527120000_add_project_author_info.sql
ALTER TABLE projects ADD COLUMN author_name TEXT;
ALTER TABLE projects ADD COLUMN author_machine_id TEXT;
