#pragma once

// Small helpers for the storage tests: raw SQL on a pool, rows as text.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool.h"

namespace tesmora::db::test {

using Rows = std::vector<std::vector<std::string>>;

// A pool with the local settings on `file`, not migrated.
Pool open_raw(const std::filesystem::path& file);
// A migrated local pool on `file`.
Pool open_migrated(const std::filesystem::path& file);
// Every row of a statement that needs no values, each value as text ("NULL").
Rows query(const Pool& pool, std::string_view sql);
// Runs fixed SQL text; fails the test on error.
void exec(const Pool& pool, std::string_view sql);
std::vector<std::string> column_names(const Pool& pool, const std::string& table);

}  // namespace tesmora::db::test
