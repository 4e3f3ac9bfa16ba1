/*
 * Turns a library id into the folder that holds that library's files. The local library's folder
 * comes from the platform's folders. Other ids are looked up in a JSON list kept in one setting of
 * the local database, read afresh for each lookup.
 */
#include "app/library_roots.h"

#include <fmt/format.h>

#include "app/state.h"
#include "db/settings.h"
#include "db/storage_layout.h"
#include "util/json_depth.h"
#include "util/text.h"

namespace tesmora::app {
namespace {

using Json = platform::Json;

struct RegisteredLibrary {
  std::string id;
  std::string path;
};

// All or nothing: one malformed entry makes the whole list unreadable, and an
// unreadable list counts as empty.
std::vector<RegisteredLibrary> parse_library_list(std::string_view text) {
  std::vector<RegisteredLibrary> out;
  // Text nested too deeply is not parsed at all, and parse() with exceptions off gives a discarded
  // value for bad JSON; both then fail the array test below.
  Json list = json_depth_within(text) ? Json::parse(text, nullptr, false) : Json(Json::value_t::discarded);
  if (!list.is_array()) return {};
  for (const auto& entry : list) {
    if (!entry.is_object()) return {};
    auto id = entry.find("id");
    auto name = entry.find("name");
    auto path = entry.find("path");
    // The name must be there and be a string although it is not kept: one entry without it empties
    // the list.
    if (id == entry.end() || name == entry.end() || path == entry.end()) return {};
    if (!id->is_string() || !name->is_string() || !path->is_string()) return {};
    out.push_back({id->get<std::string>(), path->get<std::string>()});
  }
  return out;
}

}  // namespace

Result<std::string> find_collaborative_library(const db::Pool& local_pool, std::string_view library_id) {
  auto stored = TRY(db::read_setting(local_pool, kCollaborativeLibrariesKey));
  // A setting never stored reads as an empty list and so ends in the not-found error; of entries
  // sharing an id the first wins.
  for (const auto& library : parse_library_list(stored.value_or("[]"))) {
    if (library.id == library_id) return library.path;
  }
  return err(fmt::format("Library not found: {}", library_id));
}

Result<std::filesystem::path> storage_root_for_library(App& app, const std::optional<std::string>& library_id,
                                                       AppState& state) {
  if (!library_id || *library_id == "local") return db::storage_dir(*app.services().folders);
  return std::filesystem::path(TRY(find_collaborative_library(state.pools.local_pool(), *library_id)));
}

std::string path_to_text(const std::filesystem::path& path) { return to_utf8(to_u32(path.native())); }

}  // namespace tesmora::app
