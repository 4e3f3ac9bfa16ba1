/*
 * Builds fixed sample guides and steps, a full and a sparse one of each, so tests can write a
 * record, read it back and compare the whole. Times are offsets from one base instant, which keeps
 * results the same on each run. The reading helper pairs a caller's read function with an
 * end-of-text check.
 */
#pragma once

// Sample records for the storage tests.

#include <chrono>
#include <string_view>

#include "db/models/json_reader.h"
#include "db/models/project.h"
#include "db/models/step.h"
#include "util/time.h"

namespace tesmora::db::test {

// 2024-05-01T10:00:00Z plus the given offset.
inline Timestamp at(std::chrono::nanoseconds offset = {}) {
  return Timestamp(std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} + std::chrono::hours{10} + offset);
}

// A guide with every field set.
inline Project full_project() {
  Project p;
  p.id = "0b4c5c34-8a8e-4c36-9b8c-2f5b8f1e0a11";
  p.title = "Quote \" backslash \\ tab \t Zoë";
  p.description = "line one\nline two";
  p.created_at = at(std::chrono::milliseconds(120));
  p.updated_at = at(std::chrono::nanoseconds(100));
  p.theme_id = "default";
  p.library_ids = {"lib-a", "lib-b"};
  p.step_count = 3;
  p.is_synced = true;
  p.author_name = "Ann";
  p.author_machine_id = "machine-1";
  p.last_author = "Bob";
  p.last_machine_id = "machine-2";
  p.collaboration_version = -7;
  p.lock_machine_id = "machine-2";
  p.lock_display_name = "Bob";
  p.lock_expires_at = at(std::chrono::hours(1));
  return p;
}

// A guide with every optional field absent.
inline Project bare_project() {
  Project p;
  p.id = "p1";
  p.title = "T";
  p.created_at = at();
  p.updated_at = at();
  p.theme_id = "default";
  return p;
}

// Zero, a negative number and an empty string are set values here, so a mapping that treats them
// as absent fails the comparison.
inline Step full_step() {
  Step s;
  s.id = "5d0b7a1e-7d7e-4f5a-a1a4-0e6b1c2d3e4f";
  s.project_id = "p1";
  s.order_index = 2147483647;
  s.action_type = "click";
  s.instruction_raw = "Click \"OK\"";
  s.instruction_edited = "Press OK ✓";
  s.window_title = "Dialog";
  s.process_name = "app.exe";
  s.image_path = "projects/p1/images/1f0c.png";
  s.click_x = 0;
  s.click_y = -1;
  s.is_masked = true;
  s.description = "";
  s.viewport_zoom = 0.1;
  s.viewport_x = -20;
  s.viewport_y = 40;
  return s;
}

// Optional fields stay unset and are written as null; is_masked keeps its default, false.
inline Step bare_step() {
  Step s;
  s.id = "s1";
  s.project_id = "p1";
  s.order_index = 1;
  s.image_path = "NONE";
  return s;
}

// Reads one record from the whole text (nothing may follow it).
template <typename Read>
auto read_text(std::string_view text, Read read) -> decltype(read(std::declval<models::JsonReader&>())) {
  models::JsonReader reader(text);
  auto value = read(reader);
  if (!value.ok()) return value;
  // A valid record followed by more text is still an error, so the end is checked once the read
  // has succeeded.
  if (auto end = reader.expect_end(); !end.ok()) return end.release_error();
  return value;
}

}  // namespace tesmora::db::test
