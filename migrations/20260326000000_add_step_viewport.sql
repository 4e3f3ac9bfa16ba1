-- migrations/20260326000000_add_step_viewport.sql
ALTER TABLE steps ADD COLUMN viewport_zoom REAL;
ALTER TABLE steps ADD COLUMN viewport_x INTEGER;
ALTER TABLE steps ADD COLUMN viewport_y INTEGER;
