-- migrations/20260527110000_add_project_is_synced.sql
ALTER TABLE projects ADD COLUMN is_synced BOOLEAN DEFAULT 0;
