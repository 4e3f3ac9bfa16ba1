// Values kept with the identity of the file they were read from.

#include "util/file_identity.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "support/temp_dir.h"

namespace tesmora {
namespace {

int64_t seconds_ago(int seconds) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             (std::chrono::system_clock::now() - std::chrono::seconds(seconds)).time_since_epoch())
      .count();
}

TEST(FileIdentity, TellsAFileOnDiskAndNothingForAMissingOne) {
  test::TempDir dir;
  const auto file = dir / "a.json";
  std::ofstream(file) << "12345";
  const auto first = file_identity(file);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->size, 5);
  // Replaced by another file, as writers here and sync clients do.
  std::ofstream(dir / "b.json") << "1234567";
  std::filesystem::rename(dir / "b.json", file);
  EXPECT_NE(file_identity(file), first);
  EXPECT_FALSE(file_identity(dir / "missing").has_value());
}

TEST(FileValueCache, KeepsAValueOnlyForTheIdentityItWasReadAtAndOnlyOnceTheFileStoodStill) {
  FileValueCache<int> cache(2);
  const std::filesystem::path a = "/team/a", b = "/team/b", c = "/team/c";
  const FileIdentity still{1, 10, 100, seconds_ago(5), seconds_ago(5)};
  cache.put(a, still, 7);
  EXPECT_EQ(cache.get(a, still), 7);
  FileIdentity rewritten = still;
  rewritten.changed_ns = seconds_ago(3);
  EXPECT_EQ(cache.get(a, rewritten), std::nullopt);
  EXPECT_EQ(cache.get(b, still), std::nullopt);

  // Changed a moment ago: two writes that close together may look alike.
  const FileIdentity fresh{1, 11, 100, seconds_ago(0), seconds_ago(0)};
  cache.put(b, fresh, 8);
  EXPECT_EQ(cache.get(b, fresh), std::nullopt);
  EXPECT_TRUE(changed_lately(fresh));
  EXPECT_FALSE(changed_lately(still));

  // Full: it starts again empty rather than growing.
  cache.put(b, still, 8);
  cache.put(c, still, 9);
  EXPECT_EQ(cache.get(c, still), 9);
  EXPECT_EQ(cache.get(a, still), std::nullopt);
}

}  // namespace
}  // namespace tesmora
