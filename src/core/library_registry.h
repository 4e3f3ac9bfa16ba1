#pragma once

// The team libraries connected on this machine: one JSON list in the
// settings table (collaborative_libraries_json), in registration order.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/pool.h"
#include "util/result.h"

namespace tesmora::collaboration {

inline constexpr std::string_view kLibrariesKey = "collaborative_libraries_json";

struct CollaborativeLibrary {
  std::string id;
  std::string name;
  // The team folder as the user gave it.
  std::string path;

  bool operator==(const CollaborativeLibrary&) const = default;
};

// A JSON array of records, each an object with "id", "name" and "path" (any
// order, other keys ignored, none twice) or a three-element array of them;
// whitespace may surround the array. None when the text is anything else.
std::optional<std::vector<CollaborativeLibrary>> parse_library_list(std::string_view text);
// The compact form: [{"id":..,"name":..,"path":..},...].
std::string library_list_to_json(const std::vector<CollaborativeLibrary>& libraries);
nlohmann::ordered_json collaborative_library_to_json(const CollaborativeLibrary& library);

// The registry; an absent key or a text that does not parse is the empty
// list. Fails only with the settings read's error.
Result<std::vector<CollaborativeLibrary>> read_library_list(const db::Pool& local_pool);

inline constexpr std::string_view kUnreadableRegistry =
    "The stored list of team libraries cannot be read, so it was left unchanged.";
// Reads the registry, lets `change` edit it and writes it back, one change
// at a time in this process. A stored text that does not parse is refused
// (kUnreadableRegistry) rather than replaced by a list built from nothing.
Status update_library_list(const db::Pool& local_pool,
                           const std::function<Status(std::vector<CollaborativeLibrary>&)>& change);

}  // namespace tesmora::collaboration
