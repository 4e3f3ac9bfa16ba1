/*
 * Converts the team library list between its stored JSON text and records, and runs edits of it
 * one at a time. Reading is all or nothing: one bad record makes the whole text unreadable. Plain
 * reads then show an empty list, while an update stops before writing, so the stored text
 * survives.
 */
#include "core/library_registry.h"

#include <mutex>

#include "db/models/json_reader.h"
#include "db/models/json_writer.h"
#include "db/settings.h"

namespace tesmora::collaboration {
namespace {

using db::models::FieldTracker;
using db::models::JsonReader;

Result<CollaborativeLibrary> read_record(JsonReader& reader) {
  CollaborativeLibrary library;
  // The array form goes by position: ["a1", "Team", "/srv/team"] gives id, name and path.
  if (reader.peek() == JsonReader::Kind::Array) {
    std::vector<std::string> parts;
    TRY(reader.read_array("a record", [&]() -> Status {
      // Tested before reading, so a fourth element fails at its own position; the check after the
      // loop catches arrays that are too short.
      if (parts.size() == 3) return reader.error("too many elements");
      parts.push_back(TRY(reader.read_string()));
      return {};
    }));
    if (parts.size() != 3) return reader.error("expected 3 elements");
    return CollaborativeLibrary{parts[0], parts[1], parts[2]};
  }
  FieldTracker fields{"id", "name", "path"};
  TRY(reader.read_object("struct CollaborativeLibrary", [&](std::string_view key) -> Status {
    // The case numbers are positions in the names given to fields above, so the two must change
    // together.
    switch (TRY(fields.meet(reader, key))) {
      case 0: library.id = TRY(reader.read_string()); break;
      case 1: library.name = TRY(reader.read_string()); break;
      case 2: library.path = TRY(reader.read_string()); break;
      default: return reader.skip_value();
    }
    return {};
  }));
  TRY(fields.check_required(reader, {0, 1, 2}));
  return library;
}

Result<std::vector<CollaborativeLibrary>> read_list(std::string_view text) {
  JsonReader reader(text);
  std::vector<CollaborativeLibrary> out;
  TRY(reader.read_array("a sequence", [&]() -> Status {
    out.push_back(TRY(read_record(reader)));
    return {};
  }));
  // Without this, text after the closing bracket, as in "[] x", would be accepted.
  TRY(reader.expect_end());
  return out;
}

std::mutex& registry_mutex() {
  static std::mutex instance;
  return instance;
}

}  // namespace

std::optional<std::vector<CollaborativeLibrary>> parse_library_list(std::string_view text) {
  auto list = read_list(text);
  if (!list.ok()) return std::nullopt;
  return std::move(list).value();
}

nlohmann::ordered_json collaborative_library_to_json(const CollaborativeLibrary& library) {
  // ordered_json keeps insertion order, so the keys are written as id, name, path.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["id"] = library.id;
  j["name"] = library.name;
  j["path"] = library.path;
  return j;
}

std::string library_list_to_json(const std::vector<CollaborativeLibrary>& libraries) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& library : libraries) list.push_back(collaborative_library_to_json(library));
  std::string out;
  db::models::append_compact(list, out);
  return out;
}

Result<std::vector<CollaborativeLibrary>> read_library_list(const db::Pool& local_pool) {
  auto stored = TRY(db::read_setting(local_pool, kLibrariesKey));
  // Two fallbacks: a missing row is read as "[]", and text that does not parse becomes an empty
  // list.
  return parse_library_list(stored.value_or("[]")).value_or(std::vector<CollaborativeLibrary>{});
}

Status update_library_list(const db::Pool& local_pool,
                           const std::function<Status(std::vector<CollaborativeLibrary>&)>& change) {
  // Held across read, change and write; otherwise two updates could start from the same list and
  // the later write would drop the earlier one. The mutex is not recursive, so change must not
  // call update_library_list itself.
  std::lock_guard hold(registry_mutex());
  auto stored = TRY(db::read_setting(local_pool, kLibrariesKey));
  auto list = parse_library_list(stored.value_or("[]"));
  if (!list) return err(std::string(kUnreadableRegistry));
  // If change fails, its error is returned before the write and the stored list stays as it was.
  TRY(change(*list));
  return db::write_setting(local_pool, kLibrariesKey, library_list_to_json(*list));
}

}  // namespace tesmora::collaboration
