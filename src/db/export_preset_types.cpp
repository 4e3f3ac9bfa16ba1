/*
 * Converts export presets and their bundle between JSON and structs. Text goes through a depth
 * check and a SAX builder that marks repeated keys, then the resulting value is read field by
 * field, where a marked field becomes an error. One table of fields drives both the object and the
 * array form of a preset, so its order and its required flags decide what is accepted and which
 * error comes first. Writing uses the main keys of that table, so written text can be read back.
 */
#include "db/export_preset_types.h"

#include <fmt/format.h>

#include "util/json_depth.h"
#include "util/json_type_error.h"

#include <array>
#include <cmath>
#include <list>
#include <optional>

namespace tesmora::db {

namespace {

// Marks a key that appeared twice in one object of a JSON text. JSON text
// cannot produce a binary value, so the marker cannot collide with data.
constexpr std::uint64_t kDuplicateSubtype = 0x64;

// The type is tested first because get_binary throws on any other kind of value.
bool is_duplicate_marker(const Json& v) { return v.is_binary() && v.get_binary().subtype() == kDuplicateSubtype; }

// Builds the JSON value of a text like the standard parser, except that a key
// repeated within an object has its value replaced by the duplicate marker.
class DuplicateMarkingBuilder {
 public:
  Json root;
  std::string error;

  bool null() { return put(nullptr); }
  bool boolean(bool v) { return put(v); }
  bool number_integer(Json::number_integer_t v) { return put(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return put(v); }
  bool number_float(Json::number_float_t v, const std::string&) { return put(v); }
  bool string(std::string& v) { return put(v); }
  bool binary(Json::binary_t& v) { return put(Json::binary(v)); }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  // Runs before the value arrives, so `contains` sees only earlier members. A third occurrence is
  // flagged too, since the marker left by the second keeps the key present.
  bool key(std::string& k) {
    Json& obj = *stack_.back();
    keys_.back() = {k, obj.contains(k)};
    return true;
  }
  // A template because the parser reports syntax errors and numbers out of range with different
  // exception types. Returning false stops the parse.
  template <typename Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& ex) {
    error = ex.what();
    return false;
  }

 private:
  // Stores a value where the parser currently stands (root, end of the open array, or under the
  // pending key) and returns its address, so that `open` can go on filling it.
  Json* slot(Json value) {
    if (stack_.empty()) {
      root = std::move(value);
      return &root;
    }
    Json& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(std::move(value));
      return &top.back();
    }
    auto& [k, duplicate] = keys_.back();
    // For {"a":1,"a":[2]} the marker replaces 1, and [2] is built in scratch_. The repeated value
    // still needs a real home, because the events for its contents follow and must land somewhere.
    if (duplicate) {
      top[k] = Json::binary({}, kDuplicateSubtype);
      scratch_.push_back(std::move(value));
      return &scratch_.back();
    }
    top[k] = std::move(value);
    return &top[k];
  }
  bool put(Json value) {
    slot(std::move(value));
    return true;
  }
  bool open(Json container) {
    stack_.push_back(slot(std::move(container)));
    keys_.emplace_back();
    return true;
  }
  bool close() {
    stack_.pop_back();
    keys_.pop_back();
    return true;
  }

  // The open containers, innermost last. The pointers stay valid because a parent gains no new
  // element while its child is open.
  std::vector<Json*> stack_;
  // Runs parallel to stack_, with one entry for each open container: the pending key and whether
  // it is a repeat. Arrays get an entry too, left unused, so that both can be popped together.
  std::vector<std::pair<std::string, bool>> keys_;
  // A list, since stack_ may point at an element while a nested repeat adds another; a vector
  // could move the elements and leave that pointer dangling.
  std::list<Json> scratch_;  // values of repeated keys, built and dropped
};

Error invalid_type(const Json& v, std::string_view expected) { return json_type_error(v, expected); }

Result<std::string> read_text(const Json& v) {
  if (!v.is_string()) return invalid_type(v, "a string");
  return v.get<std::string>();
}

// Integers are accepted as well, so 12 reads as 12.0; a number inside a string is refused.
Result<double> read_height(const Json& v) {
  if (!v.is_number()) return invalid_type(v, "f64");
  return v.get<double>();
}

enum class Kind { Text, Height };

// `kind` tells which member pointer is set: `text` for Text, `height` for Height. The other one is
// null and must not be used.
struct Field {
  const char* key;
  const char* alias;  // nullptr: none
  Kind kind;
  bool required;
  std::string ExportPreset::*text = nullptr;
  double ExportPreset::*height = nullptr;
};

// The order is part of the array form, where element i belongs to row i. The required rows have to
// stay first, since preset_from_sequence relies on three elements covering them.
const std::array<Field, 9>& preset_fields() {
  static const std::array<Field, 9> fields{{
      {"id", nullptr, Kind::Text, true, &ExportPreset::id},
      {"name", nullptr, Kind::Text, true, &ExportPreset::name},
      {"pdfTemplatePath", "pdf_template_path", Kind::Text, true, &ExportPreset::pdf_template_path},
      {"templateHeaderHeight", "template_header_height", Kind::Height, false, nullptr,
       &ExportPreset::template_header_height},
      {"templateFooterHeight", "template_footer_height", Kind::Height, false, nullptr,
       &ExportPreset::template_footer_height},
      {"annotationColor", "annotation_color", Kind::Text, false, &ExportPreset::annotation_color},
      {"titleAccentColor", "title_accent_color", Kind::Text, false, &ExportPreset::title_accent_color},
      {"stepNumberColor", "step_number_color", Kind::Text, false, &ExportPreset::step_number_color},
      {"stepNumberTextColor", "step_number_text_color", Kind::Text, false, &ExportPreset::step_number_text_color},
  }};
  return fields;
}

Status assign(ExportPreset& preset, const Field& f, const Json& v) {
  if (f.kind == Kind::Text) {
    preset.*f.text = TRY(read_text(v));
  } else {
    preset.*f.height = TRY(read_height(v));
  }
  return {};
}

// Finds the one value of a field given under its key or its alias; a
// second one (or a repeated key in the text) is a duplicate.
Result<const Json*> find_field(const Json& object, const char* key, const char* alias) {
  // Keys that match neither name are skipped, even when repeated. The result points into `object`,
  // which must outlive it, and is null when the field is absent.
  const Json* found = nullptr;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (it.key() != key && (!alias || it.key() != alias)) continue;
    if (found || is_duplicate_marker(it.value())) return err(fmt::format("duplicate field `{}`", key));
    found = &it.value();
  }
  return found;
}

Result<ExportPreset> preset_from_sequence(const Json& array) {
  const auto& fields = preset_fields();
  // Five elements, for example, set id, name, template path and both heights, while the four
  // colours keep the defaults of ExportPreset.
  if (array.size() < 3)
    return err(fmt::format("invalid length {}, expected struct ExportPreset with 9 elements", array.size()));
  if (array.size() > fields.size())
    return err(fmt::format("invalid length {}, expected fewer elements in array", array.size()));
  ExportPreset preset;
  for (std::size_t i = 0; i < array.size(); ++i) TRY(assign(preset, fields[i], array[i]));
  return preset;
}

// Each preset may come in either form, and the first bad one fails the whole bundle. The active id
// is not compared with the ids of the presets.
Result<ExportPresetsBundle> bundle_from_parts(const Json& presets, const Json& active) {
  if (!presets.is_array()) return invalid_type(presets, "a sequence");
  ExportPresetsBundle bundle;
  for (const Json& p : presets) bundle.presets.push_back(TRY(read_export_preset(p)));
  bundle.active_preset_id = TRY(read_text(active));
  return bundle;
}

}  // namespace

Result<ExportPreset> deserialize_export_preset(const Json& value) {
  if (!value.is_object()) return invalid_type(value, "struct ExportPreset");
  ExportPreset preset;
  for (const Field& f : preset_fields()) {
    const Json* v = TRY(find_field(value, f.key, f.alias));
    // Only an absent optional field keeps its default; an explicit null is found here and refused
    // by `assign` as a wrong type.
    if (v) {
      TRY(assign(preset, f, *v));
    } else if (f.required) {
      return err(fmt::format("missing field `{}`", f.key));
    }
  }
  return preset;
}

Result<ExportPreset> export_preset_from_sequence(const Json& value) {
  if (!value.is_array()) return invalid_type(value, "struct ExportPreset");
  return preset_from_sequence(value);
}

Result<ExportPreset> read_export_preset(const Json& value) {
  if (value.is_array()) return preset_from_sequence(value);
  return deserialize_export_preset(value);
}

Result<ExportPresetsBundle> deserialize_presets_bundle(const Json& value) {
  if (value.is_array()) {
    if (value.size() < 2)
      return err(fmt::format("invalid length {}, expected struct ExportPresetsBundle with 2 elements", value.size()));
    if (value.size() > 2) return err(fmt::format("invalid length {}, expected fewer elements in array", value.size()));
    return bundle_from_parts(value[0], value[1]);
  }
  if (!value.is_object()) return invalid_type(value, "struct ExportPresetsBundle");
  // Fields are read in declaration order, so the first missing one is named.
  const Json* presets = TRY(find_field(value, "presets", nullptr));
  const Json* active = TRY(find_field(value, "activePresetId", "active_preset_id"));
  // Both lookups come before these checks, so a duplicate active id is reported even when
  // `presets` is missing.
  if (!presets) return err("missing field `presets`");
  if (!active) return err("missing field `activePresetId`");
  return bundle_from_parts(*presets, *active);
}

Result<ExportPresetsBundle> presets_bundle_from_text(std::string_view text) {
  // The depth is checked on the raw text, before any value is built from it.
  if (!json_depth_within(text)) return err(std::string(kJsonTooDeep));
  DuplicateMarkingBuilder builder;
  // The last argument makes the parser strict: anything but whitespace after the value is an
  // error.
  bool ok = Json::sax_parse(text, &builder, Json::input_format_t::json, true);
  if (!ok) return err(builder.error.empty() ? std::string("invalid JSON") : builder.error);
  return deserialize_presets_bundle(builder.root);
}

Json export_preset_to_json(const ExportPreset& p) {
  // ordered_json keeps this order in the output. The keys have to match the main keys in
  // preset_fields, or written presets would not read back.
  return Json{{"id", p.id},
              {"name", p.name},
              {"pdfTemplatePath", p.pdf_template_path},
              {"templateHeaderHeight", p.template_header_height},
              {"templateFooterHeight", p.template_footer_height},
              {"annotationColor", p.annotation_color},
              {"titleAccentColor", p.title_accent_color},
              {"stepNumberColor", p.step_number_color},
              {"stepNumberTextColor", p.step_number_text_color}};
}

Json presets_bundle_to_json(const ExportPresetsBundle& bundle) {
  Json presets = Json::array();
  for (const auto& p : bundle.presets) presets.push_back(export_preset_to_json(p));
  return Json{{"presets", std::move(presets)}, {"activePresetId", bundle.active_preset_id}};
}

Result<std::string> serialize_presets_bundle(const ExportPresetsBundle& bundle) {
  for (const auto& p : bundle.presets) {
    // The JSON library would write NaN or infinity as null, which read_height refuses, so the
    // stored bundle could no longer be read.
    if (!std::isfinite(p.template_header_height) || !std::isfinite(p.template_footer_height))
      return err("serialize export presets");
  }
  // Texts that are not valid UTF-8 (possible in old settings rows) are
  // written with replacement characters, so what is stored reads back.
  return presets_bundle_to_json(bundle).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tesmora::db
