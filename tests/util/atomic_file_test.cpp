// Whole-file writes under the longest names a folder takes: the temporary
// name beside the target must fit whenever the target's own name fits.

#include "util/atomic_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace tesmora {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A name of exactly `bytes` bytes: three-byte CJK characters, then ASCII.
std::string name_of(std::size_t bytes, const std::string& extension) {
  std::string name;
  while (name.size() + 3 + extension.size() <= bytes) name += "\xE6\x96\x87";  // 文
  while (name.size() + extension.size() < bytes) name += 'a';
  return name + extension;
}

TEST(AtomicFile, TheLongestValidNamesAreWrittenCopiedAndCreated) {
  test::TempDir dir;
  for (std::size_t length : {200u, 214u, 240u, 254u, 255u}) {
    SCOPED_TRACE(length);
    const fs::path target = dir / name_of(length, ".md");
    ASSERT_EQ(target.filename().string().size(), length);
    ASSERT_TRUE(write_file_atomically(target, "first")) << "write";
    EXPECT_EQ(read(target), "first");
    ASSERT_TRUE(write_file_atomically(target, "second")) << "replace";
    EXPECT_EQ(read(target), "second");

    const fs::path copy = dir / name_of(length, ".png");
    ASSERT_TRUE(copy_file_atomically(target, copy));
    EXPECT_EQ(read(copy), "second");

    const fs::path fresh = dir / name_of(length, ".txt");
    auto created = create_file_exclusively(fresh, "new");
    ASSERT_TRUE(created) << created.error();
    EXPECT_TRUE(*created);
    EXPECT_EQ(read(fresh), "new");
  }
  // Nothing but the targets is left behind.
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }
}

TEST(AtomicFile, TemporaryNamesAreHiddenUniqueAndCutAtACharacter) {
  const fs::path target = fs::path("/folder") / name_of(255, ".docx");
  const fs::path a = temporary_beside(target), b = temporary_beside(target), c = temporary_beside(target, 7);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.parent_path(), "/folder");
  for (const auto& temp : {a, c}) {
    const std::string name = temp.filename().string();
    EXPECT_TRUE(name.starts_with(".\xE6\x96\x87")) << name;
    EXPECT_TRUE(name.ends_with(".tmp")) << name;
    // The cut name part ends on a whole character (the id follows a dot).
    const std::string part = name.substr(1, name.size() - 1 - 41);
    EXPECT_EQ(part.size() % 3, 0u) << name;
  }
  EXPECT_LE(a.filename().string().size(), 255u);
  EXPECT_LE(c.filename().string().size() + 7, 255u);
  // A short name is kept whole.
  EXPECT_TRUE(temporary_beside("/f/report.pdf").filename().string().starts_with(".report.pdf."));
}

}  // namespace
}  // namespace tesmora
