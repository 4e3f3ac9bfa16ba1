/*
 * Carries a step between a result row, the Step struct and JSON. JSON input of every kind ends in
 * read_step: text comes with a reader already in place, while a parsed value is first dumped to
 * text and given a reader of its own. Output starts from step_to_json, whose tree is either dumped
 * compactly or placed inside a larger object. A zoom that is not finite counts as absent both in
 * comparison and in output, so a step still equals itself after being written and read back.
 */
#include "db/models/step.h"

#include <cmath>

#include "db/models/json_writer.h"
#include "db/row_reader.h"

namespace tesmora::db::models {
namespace {

using nlohmann::ordered_json;

template <typename T>
ordered_json optional_json(const std::optional<T>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

// Indexes into the name list in read_step, so the two must stay in the same order: "image_path" is
// the ninth name and kImagePath is 8.
enum Field {
  kId,
  kProjectId,
  kOrderIndex,
  kActionType,
  kInstructionRaw,
  kInstructionEdited,
  kWindowTitle,
  kProcessName,
  kImagePath,
  kClickX,
  kClickY,
  kIsMasked,
  kDescription,
  kViewportZoom,
  kViewportX,
  kViewportY,
};

// The value type is taken from the Result that `read` returns; decltype does not run it. The call
// itself happens only when the next value is not null, so `read` need not know about null.
template <typename Read>
auto optional_of(JsonReader& reader, Read read) -> Result<std::optional<typename decltype(read())::value_type>> {
  using T = typename decltype(read())::value_type;
  if (reader.peek() == JsonReader::Kind::Null) {
    TRY(reader.read_null());
    return std::optional<T>();
  }
  return std::optional<T>(TRY(read()));
}

// Fields read through `text`, `i32` or optional_of accept null; those read straight from the
// reader do not. Each branch uses up one value, and the default skips the value of an unknown key.
Status read_field(JsonReader& reader, int field, Step& s) {
  auto text = [&] { return optional_of(reader, [&] { return reader.read_string(); }); };
  auto i32 = [&] { return optional_of(reader, [&] { return reader.read_i32(); }); };
  switch (field) {
    case kId: s.id = TRY(reader.read_string()); break;
    case kProjectId: s.project_id = TRY(reader.read_string()); break;
    case kOrderIndex: s.order_index = TRY(reader.read_i32()); break;
    case kActionType: s.action_type = TRY(text()); break;
    case kInstructionRaw: s.instruction_raw = TRY(text()); break;
    case kInstructionEdited: s.instruction_edited = TRY(text()); break;
    case kWindowTitle: s.window_title = TRY(text()); break;
    case kProcessName: s.process_name = TRY(text()); break;
    case kImagePath: s.image_path = TRY(reader.read_string()); break;
    case kClickX: s.click_x = TRY(i32()); break;
    case kClickY: s.click_y = TRY(i32()); break;
    case kIsMasked: s.is_masked = TRY(reader.read_bool()); break;
    case kDescription: s.description = TRY(text()); break;
    case kViewportZoom: s.viewport_zoom = TRY(optional_of(reader, [&] { return reader.read_f64(); })); break;
    case kViewportX: s.viewport_x = TRY(i32()); break;
    case kViewportY: s.viewport_y = TRY(i32()); break;
    default: return reader.skip_value();
  }
  return {};
}

Result<Step> read_step(JsonReader& reader) {
  FieldTracker fields{
      "id",           "project_id",    "order_index", "action_type", "instruction_raw", "instruction_edited",
      "window_title", "process_name",  "image_path",  "click_x",     "click_y",         "is_masked",
      "description",  "viewport_zoom", "viewport_x",  "viewport_y"};
  Step s;
  TRY(reader.read_object("struct Step", [&](std::string_view key) -> Status {
    int field = TRY(fields.meet(reader, key));
    return read_field(reader, field, s);
  }));
  // Checked once the whole object is read, since keys may come in any order. The other eleven
  // fields may be missing and then stay empty, the same result as an explicit null.
  TRY(fields.check_required(reader, {kId, kProjectId, kOrderIndex, kImagePath, kIsMasked}));
  return s;
}

}  // namespace

// Written out by hand because NaN never equals NaN, so a defaulted comparison would make a step
// with such a zoom differ from itself. Non-finite zooms are turned into an empty optional first:
// NaN equals none, while 1.5 does not. A new member of Step must be added here, or differences in
// it go unnoticed.
bool Step::operator==(const Step& o) const {
  auto zoom = [](const std::optional<double>& z) { return z && std::isfinite(*z) ? z : std::optional<double>(); };
  return id == o.id && project_id == o.project_id && order_index == o.order_index && action_type == o.action_type &&
         instruction_raw == o.instruction_raw && instruction_edited == o.instruction_edited &&
         window_title == o.window_title && process_name == o.process_name && image_path == o.image_path &&
         click_x == o.click_x && click_y == o.click_y && is_masked == o.is_masked && description == o.description &&
         zoom(viewport_zoom) == zoom(o.viewport_zoom) && viewport_x == o.viewport_x && viewport_y == o.viewport_y;
}

Result<Step> step_from_row(Statement& row) {
  RowReader r(row);
  Step s;
  s.id = TRY(r.text("id"));
  s.project_id = TRY(r.text("project_id"));
  // A position beyond 32 bits (which no writer of the program stores) must
  // not make the whole guide unreadable: the steps come sorted by the stored
  // value, so they keep their order, and the next reorder writes 1 to n.
  s.order_index = TRY(r.clamped_int32("order_index"));
  s.action_type = TRY(r.optional_text("action_type"));
  s.instruction_raw = TRY(r.optional_text("instruction_raw"));
  s.instruction_edited = TRY(r.optional_text("instruction_edited"));
  s.window_title = TRY(r.optional_text("window_title"));
  s.process_name = TRY(r.optional_text("process_name"));
  s.image_path = TRY(r.text("image_path"));
  s.click_x = TRY(r.optional_int32("click_x"));
  s.click_y = TRY(r.optional_int32("click_y"));
  s.is_masked = TRY(r.boolean("is_masked"));
  s.description = TRY(r.optional_text("description"));
  s.viewport_zoom = TRY(r.optional_real("viewport_zoom"));
  s.viewport_x = TRY(r.optional_int32("viewport_x"));
  s.viewport_y = TRY(r.optional_int32("viewport_y"));
  return s;
}

ordered_json step_to_json(const Step& s) {
  ordered_json j = ordered_json::object();
  j["id"] = s.id;
  j["project_id"] = s.project_id;
  j["order_index"] = s.order_index;
  j["action_type"] = optional_json(s.action_type);
  j["instruction_raw"] = optional_json(s.instruction_raw);
  j["instruction_edited"] = optional_json(s.instruction_edited);
  j["window_title"] = optional_json(s.window_title);
  j["process_name"] = optional_json(s.process_name);
  j["image_path"] = s.image_path;
  j["click_x"] = optional_json(s.click_x);
  j["click_y"] = optional_json(s.click_y);
  j["is_masked"] = s.is_masked;
  j["description"] = optional_json(s.description);
  // JSON has no form for NaN or infinity, so the null is put into the tree itself and does not
  // depend on how the tree is later written.
  j["viewport_zoom"] =
      s.viewport_zoom && std::isfinite(*s.viewport_zoom) ? ordered_json(*s.viewport_zoom) : ordered_json(nullptr);
  j["viewport_x"] = optional_json(s.viewport_x);
  j["viewport_y"] = optional_json(s.viewport_y);
  return j;
}

void serialize_step_compact(const Step& step, std::string& out) { append_compact(step_to_json(step), out); }

void serialize_steps_compact(std::span<const Step> steps, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (i) out += ',';
    serialize_step_compact(steps[i], out);
  }
  out += ']';
}

// The list starts as an array, so a guide without steps gets [] and not null. It is built apart
// and moved in, replacing a member already stored under `key`.
void serialize_step(ordered_json& object, std::string_view key, std::span<const Step> steps) {
  ordered_json list = ordered_json::array();
  for (const Step& step : steps) list.push_back(step_to_json(step));
  object[std::string(key)] = std::move(list);
}

Result<Step> deserialize_step(JsonReader& reader) { return read_step(reader); }

// A parsed value holds each key once, so written out again it reads with the
// same rules as text; positions in that text would mean nothing to the user.
Result<Step> deserialize_step_value(const ordered_json& value) {
  // The reader keeps only a view of this string, so it must outlive the reader. The replace
  // handler keeps malformed UTF-8 from throwing here.
  std::string text = value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
  JsonReader reader(text, /*positions=*/false);
  return read_step(reader);
}

// This type sorts its keys by name, which does no harm because read_step finds fields by key and
// not by place.
Result<Step> deserialize_step_value(const nlohmann::json& value) {
  std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  JsonReader reader(text, /*positions=*/false);
  return read_step(reader);
}

}  // namespace tesmora::db::models
