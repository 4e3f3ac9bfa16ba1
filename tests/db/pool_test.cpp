// Connection pools and connections on real database files.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "db/pool.h"
#include "db/pool_settings.h"
#include "db/sql_helpers.h"
#include "support/temp_dir.h"

namespace tesmora::db {
namespace {

using namespace std::chrono_literals;
using tesmora::test::TempDir;
using test::query;

// Exercises Pool, its leases and prepared statements on real files: settings, limits and
// time-outs, order of service, closing, clean-up between leases, and binding. A lease keeps one
// connection until it is destroyed, so tests give one back by moving it out of its Result in an
// inner block. Tests with threads watch counters such as waiting_count instead of sleeping, which
// fixes the order of events. The helper keeps the local settings and lowers the maximum, so that
// one or two leases use up the pool.
PoolOptions small_pool(const std::filesystem::path& file, std::size_t max) {
  PoolOptions options = local_pool_options(file);
  options.max_connections = max;
  return options;
}

// Waits for as long as it takes and gives up its time slice on each round, so that the thread
// bringing the condition about can run.
void wait_until(const std::function<bool()>& condition) {
  while (!condition()) std::this_thread::yield();
}

TEST(Pool, SettingsOfEachKindReachTheConnection) {
  struct Case {
    const char* name;
    PoolOptions options;
    const char* journal_mode;
    const char* synchronous;  // 1 NORMAL, 2 FULL (SQLite's default)
  };
  TempDir dir;
  // The local and working databases keep a rollback journal on disk, which lets them recover after
  // a crash. A cache can be rebuilt, so it does with a journal in memory and weaker syncing.
  std::vector<Case> cases = {
      {"local", local_pool_options(dir / "local.db"), "delete", "2"},
      {"cache", library_cache_pool_options(dir / "cache.db"), "memory", "1"},
      {"working", working_pool_options(dir / "working.db", true), "delete", "2"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto pool = Pool::open(c.options);
    ASSERT_TRUE(pool.ok()) << pool.error();
    auto rows = query(*pool,
                      "SELECT * FROM pragma_journal_mode, pragma_synchronous, pragma_foreign_keys, "
                      "pragma_busy_timeout, pragma_trusted_schema");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{c.journal_mode, c.synchronous, "1", "10000", "0"}));
  }
  // The path is never opened here; these lines look only at the options.
  EXPECT_EQ(local_pool_options("x").max_connections, 5u);
  EXPECT_EQ(library_cache_pool_options("x").max_connections, 2u);
  EXPECT_EQ(working_pool_options("x", false).max_connections, 1u);
  EXPECT_FALSE(working_pool_options("x", false).connection.create);
  EXPECT_EQ(library_cache_pool_options("x").idle_timeout, std::optional<std::chrono::milliseconds>(1s));
  EXPECT_EQ(library_cache_pool_options("x").acquire_timeout, 15s);
}

TEST(Pool, DefensiveModeRefusesSchemaTampering) {
  TempDir dir;
  Pool pool = test::open_migrated(dir / "t.db");
  auto lease = pool.acquire();
  ASSERT_TRUE(lease.ok());
  // With the defensive flag, writable_schema has no effect and the schema
  // table stays read-only.
  (void)(*lease)->exec("PRAGMA writable_schema = ON;");
  auto tampered = (*lease)->exec("UPDATE sqlite_schema SET sql = 'x' WHERE name = 'projects';");
  ASSERT_FALSE(tampered.ok());
  // SQLite reports the table under its older name sqlite_master although the statement says
  // sqlite_schema.
  EXPECT_NE(tampered.error().find("table sqlite_master may not be modified"), std::string::npos) << tampered.error();
}

TEST(Pool, ReadOnlyPoolCannotWrite) {
  TempDir dir;
  { Pool writer = test::open_migrated(dir / "t.db"); }
  // The database was made by the writer above, since a read-only connection can neither create nor
  // migrate it.
  auto pool = Pool::open(short_lived_pool_options(dir / "t.db"));
  ASSERT_TRUE(pool.ok()) << pool.error();
  auto lease = pool->acquire();
  ASSERT_TRUE(lease.ok());
  auto status = (*lease)->exec("INSERT INTO settings VALUES ('a', 'b');");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "error returned from database: (code: 8) attempt to write a readonly database");
}

// A database from elsewhere: a query that would run without end and a
// value larger than ours are stopped with their texts; each query has the
// whole budget, and the same queries of a database of ours are not bounded.
TEST(Pool, QueriesOfADatabaseFromElsewhereAreBounded) {
  TempDir dir;
  { Pool writer = test::open_migrated(dir / "t.db"); }
  PoolOptions options = short_lived_pool_options(dir / "t.db");
  // The one difference from the pool called ours further down, which opens the same file: the
  // limits follow this option and not the content.
  options.connection.from_elsewhere = true;
  auto pool = Pool::open(options);
  ASSERT_TRUE(pool.ok()) << pool.error();
  // TRY returns the error at once, whether it comes from acquiring, preparing or stepping. The
  // statement is destroyed before the lease it came from, as it was declared later.
  auto run = [](const Pool& p, const char* sql) -> Result<int64_t> {
    auto lease = TRY(p.acquire());
    auto stmt = TRY(lease->prepare(sql));
    TRY(stmt.step());
    return stmt.column_int64(0);
  };
  // The recursion has no end condition, so nothing but the work limit can finish it.
  const char* endless = "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) FROM n";
  const char* large = "SELECT length(zeroblob(20000000))";
  // The second round shows that a stopped query neither uses up the budget of the next one nor
  // spoils the connection.
  for (int round = 0; round < 2; ++round) {
    auto stopped = run(*pool, endless);
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error(),
              "The database asks more work of a query than any library of Tesmora's needs, so it is not used.");
    auto too_big = run(*pool, large);
    ASSERT_FALSE(too_big.ok());
    EXPECT_EQ(too_big.error(), "The database holds a value larger than Tesmora writes, so it is not used.");
    auto small = run(*pool,
                     "SELECT count(*) FROM (WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                     "LIMIT 100000) SELECT x FROM n)");
    ASSERT_TRUE(small.ok()) << small.error();
    EXPECT_EQ(*small, 100000);
  }
  auto ours = Pool::open(short_lived_pool_options(dir / "t.db"));
  ASSERT_TRUE(ours.ok());
  // Only the large value is tried here: without a limit the endless query would never return.
  auto value = run(*ours, large);
  ASSERT_TRUE(value.ok()) << value.error();
  EXPECT_EQ(*value, 20000000);
}

TEST(Pool, OpenFailsAtOnceWhenTheFileCannotBeOpened) {
  TempDir dir;
  // The pool makes its first connection while opening, so a missing file is reported here and not
  // at the first acquire.
  auto pool = Pool::open(working_pool_options(dir / "missing.db", /*create=*/false));
  ASSERT_FALSE(pool.ok());
  EXPECT_EQ(pool.error(),
            "error returned from database: (code: 14) unable to open database file: " + (dir / "missing.db").string());
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.db"));
}

TEST(Pool, HandsOutUpToTheMaximumThenTimesOut) {
  TempDir dir;
  PoolOptions options = small_pool(dir / "t.db", 2);
  // Short, because the third acquire below has to wait this long before it fails.
  options.acquire_timeout = 20ms;
  auto pool = Pool::open(options);
  ASSERT_TRUE(pool.ok());
  auto a = pool->acquire();
  auto b = pool->acquire();
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(pool->size(), 2u);
  auto c = pool->acquire();
  ASSERT_FALSE(c.ok());
  EXPECT_EQ(c.error(), "pool timed out while waiting for an open connection");
  { auto released = std::move(a).value(); }
  // The returned connection is handed out again rather than a third one opened, so the size stays
  // at 2.
  auto d = pool->acquire();
  EXPECT_TRUE(d.ok());
  EXPECT_EQ(pool->size(), 2u);
}

TEST(Pool, CopiesShareConnections) {
  TempDir dir;
  auto pool = Pool::open(small_pool(dir / "t.db", 1));
  ASSERT_TRUE(pool.ok());
  Pool copy = *pool;
  EXPECT_TRUE(copy.same_pool(*pool));
  auto lease = copy.acquire();
  ASSERT_TRUE(lease.ok());
  // The lease came from the copy, yet the original has no idle connection left either.
  EXPECT_EQ(pool->idle_count(), 0u);
}

TEST(Pool, WaitersAreServedInArrivalOrder) {
  TempDir dir;
  auto pool = Pool::open(small_pool(dir / "t.db", 1));
  ASSERT_TRUE(pool.ok());
  // Holds the only connection, so that the threads started below have to queue.
  auto held = pool->acquire();
  ASSERT_TRUE(held.ok());

  std::mutex order_mutex;
  std::vector<int> order;
  std::vector<std::thread> threads;
  // Thread i + 1 starts only after thread i is waiting; for i = 2 the loop goes on once three are
  // counted.
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      auto lease = pool->acquire();
      ASSERT_TRUE(lease.ok()) << lease.error();
      std::lock_guard lock(order_mutex);
      // Recorded while the lease is still held. The lock is released before the lease, so the next
      // thread cannot get the connection before this entry is in place.
      order.push_back(i);
    });
    wait_until([&] { return pool->waiting_count() == static_cast<std::size_t>(i + 1); });
  }
  { auto released = std::move(held).value(); }
  for (auto& t : threads) t.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(Pool, ClosedPoolRefusesAndWakesWaiters) {
  TempDir dir;
  auto pool = Pool::open(small_pool(dir / "t.db", 1));
  ASSERT_TRUE(pool.ok());
  std::string waiter_error;
  std::thread waiter;
  {
    auto held = pool->acquire();
    ASSERT_TRUE(held.ok());
    waiter = std::thread([&] {
      auto lease = pool->acquire();
      waiter_error = lease.ok() ? "served" : lease.error();
    });
    // Without this wait the pool might be closed first, and the thread would be refused at the
    // door instead of being woken.
    wait_until([&] { return pool->waiting_count() == 1; });
    // close() does not return while a lease is out. This thread holds that lease, so calling it
    // here directly would block forever.
    std::thread closer([&] { pool->close(); });
    // The lease is still out at this point, so the waiter can only have been woken by the closing.
    waiter.join();
    EXPECT_EQ(waiter_error, "attempted to acquire a connection on a closed pool");
    // close() waits for the lease still out.
    EXPECT_EQ(pool->size(), 1u);
    { auto released = std::move(held).value(); }
    closer.join();
  }
  EXPECT_EQ(pool->size(), 0u);
  auto later = pool->acquire();
  ASSERT_FALSE(later.ok());
  EXPECT_EQ(later.error(), "attempted to acquire a connection on a closed pool");
  // A Pool made without opening anything behaves like a closed one.
  EXPECT_EQ(Pool().acquire().error(), "attempted to acquire a connection on a closed pool");
}

TEST(Pool, IdleConnectionsCloseAfterTheIdleTimeOut) {
  TempDir dir;
  PoolOptions options = small_pool(dir / "t.db", 2);
  options.idle_timeout = 1ms;
  auto pool = Pool::open(options);
  ASSERT_TRUE(pool.ok());
  // No lease is taken meanwhile, so the connection made by Pool::open has to be closed by the idle
  // time-out alone.
  wait_until([&] { return pool->size() == 0; });
  auto lease = pool->acquire();
  ASSERT_TRUE(lease.ok());
  EXPECT_EQ(pool->size(), 1u);
}

TEST(Pool, ConnectionLeftInATransactionIsRolledBackBeforeReuse) {
  TempDir dir;
  auto pool = Pool::open(small_pool(dir / "t.db", 1));
  ASSERT_TRUE(pool.ok());
  {
    auto lease = pool->acquire();
    ASSERT_TRUE(lease.ok());
    // CREATE TABLE is committed on its own before BEGIN. The rollback therefore undoes the row but
    // not the table, and the count below is 0 rather than an error.
    ASSERT_TRUE((*lease)->exec("CREATE TABLE t (a); BEGIN; INSERT INTO t VALUES (1);").ok());
  }
  // With a maximum of one, the second lease needs the first one to have been given back.
  auto lease = pool->acquire();
  ASSERT_TRUE(lease.ok());
  EXPECT_FALSE((*lease)->in_transaction());
  auto stmt = (*lease)->prepare("SELECT COUNT(*) FROM t");
  ASSERT_TRUE(stmt.ok());
  ASSERT_TRUE(*stmt->step());
  EXPECT_EQ(stmt->column_int64(0), 0);
}

TEST(Pool, LockHeldElsewhereFailsAfterTheBusyTimeOut) {
  TempDir dir;
  PoolOptions options = small_pool(dir / "t.db", 2);
  // Replaces the 10000 ms of the local settings, which the failing INSERT below would otherwise
  // wait out.
  options.connection.busy_timeout = 20ms;
  auto pool = Pool::open(options);
  ASSERT_TRUE(pool.ok());
  auto writer = pool->acquire();
  auto other = pool->acquire();
  ASSERT_TRUE(writer.ok() && other.ok());
  // BEGIN IMMEDIATE takes the write lock at once, and with no COMMIT it is still held when the
  // other connection tries to write.
  ASSERT_TRUE((*writer)->exec("CREATE TABLE t (a); BEGIN IMMEDIATE; INSERT INTO t VALUES (1);").ok());
  auto status = (*other)->exec("INSERT INTO t VALUES (2);");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "error returned from database: (code: 5) database is locked");
}

TEST(Statement, BindsEveryKindOfValueByIndex) {
  TempDir dir;
  auto pool = Pool::open(small_pool(dir / "t.db", 1));
  ASSERT_TRUE(pool.ok());
  auto lease = pool->acquire();
  ASSERT_TRUE(lease.ok());
  // Numbered parameters can be used more than once, so six values fill eleven columns. Parameters
  // count from 1 and columns from 0: column 8, for instance, is the length of value 5.
  auto stmt = (*lease)->prepare(
      "SELECT typeof(?1), ?1, typeof(?2), ?2, typeof(?3), ?3, typeof(?4), typeof(?5), "
      "length(?5), typeof(?6), ?6");
  ASSERT_TRUE(stmt.ok()) << stmt.error();
  const unsigned char blob[] = {0, 1, 2};
  // Text that looks like SQL stays a value.
  ASSERT_TRUE(stmt->bind_all(std::string("x'); DROP TABLE t; --"), int64_t{-9007199254740993}, 0.5, std::nullopt).ok());
  // bind_all has filled parameters 1 to 4; the last two are bound one by one.
  ASSERT_TRUE(stmt->bind_blob(5, blob).ok());
  ASSERT_TRUE(stmt->bind(6, std::optional<int32_t>()).ok());
  ASSERT_TRUE(*stmt->step());
  EXPECT_EQ(stmt->column_text(0), "text");
  EXPECT_EQ(stmt->column_text(1), "x'); DROP TABLE t; --");
  EXPECT_EQ(stmt->column_text(2), "integer");
  // This is -(2^53 + 1), which a double cannot hold. A detour through floating point would give
  // -9007199254740992.
  EXPECT_EQ(stmt->column_int64(3), -9007199254740993);
  EXPECT_EQ(stmt->column_text(4), "real");
  EXPECT_EQ(stmt->column_double(5), 0.5);
  EXPECT_EQ(stmt->column_text(6), "null");
  EXPECT_EQ(stmt->column_text(7), "blob");
  EXPECT_EQ(stmt->column_int64(8), 3);
  EXPECT_EQ(stmt->column_text(9), "null");
}

TEST(Statement, CachedStatementRunsAgainWithFreshBindings) {
  TempDir dir;
  auto pool = Pool::open(small_pool(dir / "t.db", 1));
  ASSERT_TRUE(pool.ok());
  auto lease = pool->acquire();
  ASSERT_TRUE(lease.ok());
  // The first round prepares the statement; the later ones use the same text and get the cached
  // copy.
  for (int64_t i = 0; i < 3; ++i) {
    auto stmt = (*lease)->prepare("SELECT ? * 2");
    ASSERT_TRUE(stmt.ok());
    if (i > 0) {
      // The cached copy comes back with no value bound.
      ASSERT_TRUE(*stmt->step());
      // Null times 2 is null. A binding left over from the round before would give a number
      // instead.
      EXPECT_TRUE(stmt->is_null(0));
      // SQLite refuses new bindings on a statement that has been stepped and not reset.
      stmt->reset();
    }
    ASSERT_TRUE(stmt->bind(1, i).ok());
    ASSERT_TRUE(*stmt->step());
    EXPECT_EQ(stmt->column_int64(0), i * 2);
  }
  // A syntax error already shows when the statement is prepared, without a step.
  auto bad = (*lease)->prepare("SELEC 1");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "error returned from database: (code: 1) near \"SELEC\": syntax error");
}

}  // namespace
}  // namespace tesmora::db
