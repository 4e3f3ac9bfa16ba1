#pragma once

// Guide ids read from the names of a team folder's entries, and the
// matching of those names against a guide id.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tesmora::collaboration {

// Exactly 36 characters, "-" at the 9th, 14th, 19th and 24th, every
// character a hexadecimal digit of either case or "-".
bool is_uuid_text(std::string_view text);

// The guide id a lock file's stem stands for: a UUID stands for itself, a
// longer stem starting with a UUID for that UUID, any other non-empty stem
// for itself unless it holds a blank, "(" or ")".
std::optional<std::string> project_id_from_name(std::string_view stem);

// The guide id of a folder under projects: none for staging and trash
// folders; the id inside its readable project.json; else the folder name
// unless it holds a blank, "(" or ")".
std::optional<std::string> project_id_of_folder(const std::filesystem::path& folder, std::string_view name);

// An entry's name as text, byte sequences that are not UTF-8 replaced by
// U+FFFD.
std::string lossy_name(const std::filesystem::path& entry);

// Does `name` contain the guide id? Never for an empty id.
bool names_guide(std::string_view name, std::string_view guide_id);

}  // namespace tesmora::collaboration
