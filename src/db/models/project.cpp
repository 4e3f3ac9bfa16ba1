/*
 * Carries a guide between a result row, the Project struct and JSON. On reading JSON, read_object
 * calls back with a key, FieldTracker turns that key into an index, and read_field stores the
 * value that belongs to it. Two writers run in parallel, project_to_json for a value tree and
 * serialize_project_compact for text, and they must agree on keys, their order and null for absent
 * values. A new field therefore has to be added to the enum, the name list, read_field, the row
 * mapping and both writers.
 */
#include "db/models/project.h"

#include "db/models/json_writer.h"
#include "db/row_reader.h"

namespace tesmora::db::models {
namespace {

using nlohmann::ordered_json;

// Both arms are wrapped in ordered_json because the conditional needs one common type; an absent
// value becomes an explicit null, so its key is still written.
template <typename T>
ordered_json optional_json(const std::optional<T>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

ordered_json optional_time(const std::optional<Timestamp>& value) {
  return value ? ordered_json(format_timestamp_json(*value)) : ordered_json(nullptr);
}

// These values are the indexes FieldTracker gives for the names in deserialize_project, so both
// lists must keep the same order: "library_ids" is the seventh name and kLibraryIds is 6. Swapping
// two text fields in one list alone would still compile and store each in the other's member.
enum Field {
  kId,
  kTitle,
  kDescription,
  kCreatedAt,
  kUpdatedAt,
  kThemeId,
  kLibraryIds,
  kStepCount,
  kIsSynced,
  kAuthorName,
  kAuthorMachineId,
  kLastAuthor,
  kLastMachineId,
  kCollaborationVersion,
  kLockMachineId,
  kLockDisplayName,
  kLockExpiresAt,
};

// A null has to be read as well as recognised, or the reader would still stand at it when the
// member callback returns. An explicit null and a missing key end alike, as an empty optional.
Result<std::optional<std::string>> optional_string(JsonReader& reader) {
  if (reader.peek() == JsonReader::Kind::Null) {
    TRY(reader.read_null());
    return std::optional<std::string>();
  }
  return std::optional<std::string>(TRY(reader.read_string()));
}

Result<std::optional<Timestamp>> optional_timestamp(JsonReader& reader) {
  if (reader.peek() == JsonReader::Kind::Null) {
    TRY(reader.read_null());
    return std::optional<Timestamp>();
  }
  return std::optional<Timestamp>(TRY(reader.read_timestamp()));
}

// Takes one value from the reader, as read_object demands of its callback. An unknown key arrives
// as -1, matches no case and falls to the default, which skips its value whole.
Status read_field(JsonReader& reader, int field, Project& p) {
  switch (field) {
    case kId: p.id = TRY(reader.read_string()); break;
    case kTitle: p.title = TRY(reader.read_string()); break;
    case kDescription: p.description = TRY(optional_string(reader)); break;
    case kCreatedAt: p.created_at = TRY(reader.read_timestamp()); break;
    case kUpdatedAt: p.updated_at = TRY(reader.read_timestamp()); break;
    case kThemeId: p.theme_id = TRY(reader.read_string()); break;
    case kLibraryIds: p.library_ids = TRY(reader.read_string_list()); break;
    case kStepCount: p.step_count = TRY(reader.read_i32()); break;
    case kIsSynced: p.is_synced = TRY(reader.read_bool()); break;
    case kAuthorName: p.author_name = TRY(optional_string(reader)); break;
    case kAuthorMachineId: p.author_machine_id = TRY(optional_string(reader)); break;
    case kLastAuthor: p.last_author = TRY(optional_string(reader)); break;
    case kLastMachineId: p.last_machine_id = TRY(optional_string(reader)); break;
    case kCollaborationVersion: p.collaboration_version = TRY(reader.read_i32()); break;
    case kLockMachineId: p.lock_machine_id = TRY(optional_string(reader)); break;
    case kLockDisplayName: p.lock_display_name = TRY(optional_string(reader)); break;
    case kLockExpiresAt: p.lock_expires_at = TRY(optional_timestamp(reader)); break;
    default: return reader.skip_value();
  }
  return {};
}

}  // namespace

Result<Project> project_from_row(Statement& row) {
  RowReader r(row);
  Project p;
  p.id = TRY(r.text("id"));
  p.title = TRY(r.text("title"));
  p.description = TRY(r.optional_text("description"));
  p.created_at = TRY(r.timestamp("created_at"));
  p.updated_at = TRY(r.timestamp("updated_at"));
  p.theme_id = TRY(r.text("theme_id"));
  // Not every query selects these two columns, so their presence is asked first and the struct's
  // own defaults stand in for them; the other columns are read without such a check.
  p.step_count = r.has_column("step_count") ? TRY(r.int32("step_count")) : 0;
  p.is_synced = r.has_column("is_synced") ? TRY(r.boolean("is_synced")) : false;
  p.author_name = TRY(r.optional_text("author_name"));
  p.author_machine_id = TRY(r.optional_text("author_machine_id"));
  p.last_author = TRY(r.optional_text("last_author"));
  p.last_machine_id = TRY(r.optional_text("last_machine_id"));
  p.collaboration_version = TRY(r.int32("collaboration_version"));
  p.lock_machine_id = TRY(r.optional_text("lock_machine_id"));
  p.lock_display_name = TRY(r.optional_text("lock_display_name"));
  p.lock_expires_at = TRY(r.optional_timestamp("lock_expires_at"));
  return p;
}

// ordered_json keeps keys in the order they are first assigned, so the sequence of these lines is
// the order in the output.
ordered_json project_to_json(const Project& p) {
  ordered_json j = ordered_json::object();
  j["id"] = p.id;
  j["title"] = p.title;
  j["description"] = optional_json(p.description);
  j["created_at"] = format_timestamp_json(p.created_at);
  j["updated_at"] = format_timestamp_json(p.updated_at);
  j["theme_id"] = p.theme_id;
  // Set to an array before the loop, since a guide in no library would otherwise get null here
  // instead of [].
  j["library_ids"] = ordered_json::array();
  for (const auto& id : p.library_ids) j["library_ids"].push_back(id);
  j["step_count"] = p.step_count;
  j["is_synced"] = p.is_synced;
  j["author_name"] = optional_json(p.author_name);
  j["author_machine_id"] = optional_json(p.author_machine_id);
  j["last_author"] = optional_json(p.last_author);
  j["last_machine_id"] = optional_json(p.last_machine_id);
  j["collaboration_version"] = p.collaboration_version;
  j["lock_machine_id"] = optional_json(p.lock_machine_id);
  j["lock_display_name"] = optional_json(p.lock_display_name);
  j["lock_expires_at"] = optional_time(p.lock_expires_at);
  return j;
}

// Written directly: the guide list is answered every second for each
// library shown, and building its JSON values cost more than all the rest.
void serialize_project_compact(const Project& p, std::string& out) {
  // Names are written without escaping, which holds only while they are plain literals free of
  // quotes, backslashes and control characters.
  auto key = [&out](std::string_view name) {
    out += '"';
    out += name;
    out += "\":";
  };
  out += '{';
  key("id");
  append_json_string(p.id, out);
  out += ',';
  key("title");
  append_json_string(p.title, out);
  out += ',';
  key("description");
  append_json_optional(p.description, out);
  out += ',';
  key("created_at");
  append_json_string(format_timestamp_json(p.created_at), out);
  out += ',';
  key("updated_at");
  append_json_string(format_timestamp_json(p.updated_at), out);
  out += ',';
  key("theme_id");
  append_json_string(p.theme_id, out);
  out += ',';
  key("library_ids");
  out += '[';
  for (std::size_t i = 0; i < p.library_ids.size(); ++i) {
    // The comma goes before every id but the first, so no trailing one appears: ids a and b give
    // ["a","b"], and an empty list gives [].
    if (i) out += ',';
    append_json_string(p.library_ids[i], out);
  }
  out += "],";
  key("step_count");
  out += std::to_string(p.step_count);
  out += ',';
  key("is_synced");
  out += p.is_synced ? "true" : "false";
  out += ',';
  key("author_name");
  append_json_optional(p.author_name, out);
  out += ',';
  key("author_machine_id");
  append_json_optional(p.author_machine_id, out);
  out += ',';
  key("last_author");
  append_json_optional(p.last_author, out);
  out += ',';
  key("last_machine_id");
  append_json_optional(p.last_machine_id, out);
  out += ',';
  key("collaboration_version");
  out += std::to_string(p.collaboration_version);
  out += ',';
  key("lock_machine_id");
  append_json_optional(p.lock_machine_id, out);
  out += ',';
  key("lock_display_name");
  append_json_optional(p.lock_display_name, out);
  out += ',';
  key("lock_expires_at");
  // The time is formatted only when present; the null branch matches what optional_time gives in
  // project_to_json.
  if (p.lock_expires_at) {
    append_json_string(format_timestamp_json(*p.lock_expires_at), out);
  } else {
    out += "null";
  }
  out += '}';
}

// Appends after whatever `out` already holds and never clears it, so a caller can build a larger
// text around the list.
void serialize_projects_compact(std::span<const Project> projects, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < projects.size(); ++i) {
    if (i) out += ',';
    serialize_project_compact(projects[i], out);
  }
  out += ']';
}

// A member already stored under `key` is replaced in place; a new one goes to the end of the
// object.
void serialize_project(ordered_json& object, std::string_view key, const Project& project) {
  object[std::string(key)] = project_to_json(project);
}

// The order of these names decides the index handed to read_field and must follow the Field enum.
Result<Project> deserialize_project(JsonReader& reader) {
  FieldTracker fields{"id",
                      "title",
                      "description",
                      "created_at",
                      "updated_at",
                      "theme_id",
                      "library_ids",
                      "step_count",
                      "is_synced",
                      "author_name",
                      "author_machine_id",
                      "last_author",
                      "last_machine_id",
                      "collaboration_version",
                      "lock_machine_id",
                      "lock_display_name",
                      "lock_expires_at"};
  Project p;
  TRY(reader.read_object("struct Project", [&](std::string_view key) -> Status {
    int field = TRY(fields.meet(reader, key));
    return read_field(reader, field, p);
  }));
  // Runs after the object has been read to its end, because keys may come in any order. The
  // nullable fields and library_ids are not demanded: when missing, they keep the empty state of a
  // fresh Project.
  TRY(fields.check_required(
      reader, {kId, kTitle, kCreatedAt, kUpdatedAt, kThemeId, kStepCount, kIsSynced, kCollaborationVersion}));
  return p;
}

Project clone_project(const Project& project) { return project; }

}  // namespace tesmora::db::models
