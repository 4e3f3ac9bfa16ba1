-- migrations/20260529000000_add_project_collaboration_version.sql
ALTER TABLE projects ADD COLUMN collaboration_version INTEGER DEFAULT 0;
