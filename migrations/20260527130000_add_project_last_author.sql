-- migrations/20260527130000_add_project_last_author.sql
ALTER TABLE projects ADD COLUMN last_author TEXT;
