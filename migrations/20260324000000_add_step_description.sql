-- migrations/20260324000000_add_step_description.sql
-- Add description to steps table
ALTER TABLE steps ADD COLUMN description TEXT;
