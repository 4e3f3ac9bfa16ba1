#pragma once

// The key-value settings table of the local database. Keys match byte for
// byte; values are text, stored and returned unchanged.

#include <optional>
#include <string>
#include <string_view>

#include "db/pool.h"
#include "util/result.h"

namespace tesmora::db {

// Absent when no row has the key; a NULL value reads as empty text.
Result<std::optional<std::string>> read_setting(const Pool& pool, std::string_view key);
// Inserts the row or replaces the one with this key.
Status write_setting(const Pool& pool, std::string_view key, std::string_view value);
// Deleting a key that has no row succeeds.
Status delete_setting(const Pool& pool, std::string_view key);

}  // namespace tesmora::db
