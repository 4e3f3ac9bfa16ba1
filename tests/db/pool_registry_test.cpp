// Which pool a library id and a guide id resolve to, and the per-guide
// edit-lock mutexes.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "db/pool_registry.h"
#include "db/pool_settings.h"
#include "support/temp_dir.h"

namespace tesmora::db {
namespace {

using std::nullopt;
using std::optional;
using std::string;
using tesmora::test::TempDir;

// Checks how PoolRegistry turns a library id and a guide id into a pool, and how it hands out one
// FifoMutex per guide. A guide's working copy takes precedence over its library's pool, except in
// the local library, and an unknown library is an error. The tests fill the registry's pool maps
// by hand with pools on separate files, so that each answer can be told apart by identity.
class PoolRegistryTest : public ::testing::Test {
 protected:
  // A failure is recorded with EXPECT because the fatal ASSERT forms work only in functions that
  // return void.
  Pool open(const char* name) {
    auto pool = Pool::open(local_pool_options(dir_ / name));
    EXPECT_TRUE(pool.ok()) << pool.error();
    return std::move(pool).value();
  }
  // As a member it outlives the pools in the test body, so they are closed before the folder is
  // removed.
  TempDir dir_;
};

TEST_F(PoolRegistryTest, ResolvesLibraryIds) {
  Pool local = open("local.db"), cache = open("cache.db");
  PoolRegistry registry(local);
  registry.library_pools().insert("team", cache);

  struct Case {
    optional<string> library_id;
    const Pool* expected;  // nullptr: the error
    const char* error;
  };
  // Ids are compared exactly. A missing id means the local library, but "Local" and the empty
  // string are ids of their own that nobody registered.
  const std::vector<Case> cases = {
      {nullopt, &local, ""},
      {"local", &local, ""},
      {"team", &cache, ""},
      {"Local", nullptr, "Library pool not found for ID: Local"},
      {"", nullptr, "Library pool not found for ID: "},
      {"other", nullptr, "Library pool not found for ID: other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library_id.value_or("<none>"));
    auto pool = registry.resolve_library_pool(c.library_id);
    if (c.expected) {
      ASSERT_TRUE(pool.ok()) << pool.error();
      // Copies of a Pool share their connections, so same_pool is the test of identity, not the
      // address.
      EXPECT_TRUE(pool->same_pool(*c.expected));
    } else {
      ASSERT_FALSE(pool.ok());
      EXPECT_EQ(pool.error(), c.error);
    }
  }
}

TEST_F(PoolRegistryTest, GuidesWithAWorkingCopyResolveToIt) {
  Pool local = open("local.db"), cache = open("cache.db"), working = open("working.db"), stray = open("stray.db");
  PoolRegistry registry(local);
  registry.library_pools().insert("team", cache);
  registry.working_pools().insert(guide_key("team", "g1"), working);
  // Never consulted: the local library has no working copies.
  registry.working_pools().insert(guide_key("local", "g1"), stray);

  struct Case {
    optional<string> library_id;
    optional<string> guide_id;
    const Pool* expected;
  };
  // Guide g2 has no working copy and falls back to the cache of its library. A missing library id
  // counts as local, where the stray entry is ignored.
  const std::vector<Case> cases = {
      {"team", "g1", &working}, {"team", "g2", &cache},  {"team", nullopt, &cache},
      {"local", "g1", &local},  {nullopt, "g1", &local}, {nullopt, nullopt, &local},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library_id.value_or("<none>") + "/" + c.guide_id.value_or("<none>"));
    auto pool = registry.resolve_guide_pool(c.library_id, c.guide_id);
    ASSERT_TRUE(pool.ok()) << pool.error();
    EXPECT_TRUE(pool->same_pool(*c.expected));
  }

  // From here on the guide resolves to its library again; the registry keeps no memory of the
  // earlier answer.
  registry.working_pools().remove(guide_key("team", "g1"));
  auto after = registry.resolve_guide_pool("team", "g1");
  ASSERT_TRUE(after.ok());
  EXPECT_TRUE(after->same_pool(cache));
  EXPECT_EQ(registry.resolve_guide_pool("gone", "g1").error(), "Library pool not found for ID: gone");
}

TEST(GuideKey, JoinsWithAColonUnchanged) {
  // The trailing space and the capitals stay, so keys match only if the ids are written
  // identically.
  EXPECT_EQ(guide_key("Team ", "G-1"), "Team :G-1");
  EXPECT_EQ(guide_key("", ""), ":");
}

TEST(EditLockMutex, OneMutexPerGuideKeyEvenUnderRaces) {
  PoolRegistry registry;
  // Each thread writes its own element, and the vector is read only after the joins, so it needs
  // no lock.
  std::vector<std::shared_ptr<FifoMutex>> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] { seen[i] = registry.edit_lock_mutex("lib", "guide"); });
  for (auto& t : threads) t.join();
  for (auto& m : seen) EXPECT_EQ(m, seen[0]);
  EXPECT_NE(registry.edit_lock_mutex("other", "guide"), seen[0]);
  // One entry for lib and one for other: the eight racing calls added a single mutex between them.
  EXPECT_EQ(registry.edit_locks().size(), 2u);
}

TEST(FifoMutex, ServesLockersInArrivalOrderAcrossThreads) {
  FifoMutex mutex;
  // Taken first, so that the five threads queue up instead of running at once.
  mutex.lock();
  std::mutex order_mutex;
  std::vector<int> order;
  std::vector<std::thread> threads;
  // The next thread starts only when the previous one is counted as waiting; otherwise the
  // scheduler would decide the order of arrival.
  for (int i = 0; i < 5; ++i) {
    threads.emplace_back([&, i] {
      std::unique_lock lock(mutex);
      // This second lock keeps the vector intact even if the mutex under test let two threads in
      // together.
      std::lock_guard guard(order_mutex);
      order.push_back(i);
    });
    while (mutex.waiting() != static_cast<uint64_t>(i + 1)) std::this_thread::yield();
  }
  EXPECT_FALSE(mutex.try_lock());
  // Released by another thread than the one that took it.
  std::thread([&] { mutex.unlock(); }).join();
  for (auto& t : threads) t.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(mutex.try_lock());
  mutex.unlock();
}

}  // namespace
}  // namespace tesmora::db
