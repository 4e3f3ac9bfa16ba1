#pragma once

// The key-value settings table of the local database. Keys match byte for
// byte; values are text, stored and returned unchanged.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool.h"
#include "util/result.h"

namespace tesmora::db {

// Absent when no row has the key; a NULL value reads as empty text.
Result<std::optional<std::string>> read_setting(const Pool& pool, std::string_view key);
// Inserts the row or replaces the one with this key.
Status write_setting(const Pool& pool, std::string_view key, std::string_view value);
// Deleting a key that has no row succeeds.
Status delete_setting(const Pool& pool, std::string_view key);

// The values of `keys` in the database file, read without opening it for
// writing or creating it (before start-up opens and migrates it); keys
// without a row are left out, and a file that is missing or unreadable
// gives nothing.
std::map<std::string, std::string> peek_settings(const std::filesystem::path& file,
                                                 const std::vector<std::string>& keys);

}  // namespace tesmora::db
