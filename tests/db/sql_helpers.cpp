/*
 * Opens test pools, with or without migration, and runs raw SQL on them, so tests can set up and
 * inspect tables directly. Each SQL call leases a connection for its own duration. Errors are
 * recorded as test failures on the spot, and a helper that returns a value then hands back a
 * default pool or the rows read so far.
 */
#include "db/sql_helpers.h"

#include <gtest/gtest.h>

#include "db/pool_open.h"
#include "db/pool_settings.h"

namespace tesmora::db::test {

Pool open_raw(const std::filesystem::path& file) {
  auto pool = Pool::open(local_pool_options(file));
  EXPECT_TRUE(pool.ok()) << pool.error();
  return pool.ok() ? std::move(pool).value() : Pool();
}

Pool open_migrated(const std::filesystem::path& file) {
  auto pool = open_local_pool(file);
  EXPECT_TRUE(pool.ok()) << pool.error();
  return pool.ok() ? std::move(pool).value() : Pool();
}

Rows query(const Pool& pool, std::string_view sql) {
  Rows rows;
  auto lease = pool.acquire();
  EXPECT_TRUE(lease.ok()) << lease.error();
  if (!lease.ok()) return rows;
  auto stmt = (*lease)->prepare(sql);
  EXPECT_TRUE(stmt.ok()) << stmt.error();
  if (!stmt.ok()) return rows;
  while (true) {
    auto row = stmt->step();
    EXPECT_TRUE(row.ok()) << row.error();
    if (!row.ok() || !*row) break;
    std::vector<std::string> values;
    // NULL becomes the text NULL, so a stored string NULL looks the same in the result.
    for (int i = 0; i < stmt->column_count(); ++i)
      values.push_back(stmt->is_null(i) ? "NULL" : std::string(stmt->column_text(i)));
    rows.push_back(values);
  }
  return rows;
}

// A failed assertion here returns from this helper only; the calling test goes on.
void exec(const Pool& pool, std::string_view sql) {
  auto lease = pool.acquire();
  ASSERT_TRUE(lease.ok()) << lease.error();
  auto status = (*lease)->exec(sql);
  ASSERT_TRUE(status.ok()) << status.error();
}

std::vector<std::string> column_names(const Pool& pool, const std::string& table) {
  std::vector<std::string> names;
  for (auto& row : query(pool, "SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid"))
    names.push_back(row[0]);
  return names;
}

}  // namespace tesmora::db::test
