// The unnamed scratch file: pieces appended from several threads at once
// read back as themselves and never overlap; nothing of it shows in the
// temporary folder, and without a usable temporary folder it lives in
// memory.

#include "util/scratch_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/temp_dir.h"
#include "support/tmpdir_scope.h"
#include "util/posix_io.h"

namespace tesmora {
namespace {

void expect_pieces_read_back(bool missing_folder) {
  test::TempDir dir;
  test::TmpdirScope at(missing_folder ? dir / "missing" : dir.path());
  auto file = ScratchFile::create();
  ASSERT_TRUE(file.ok()) << file.error();

  // Pieces of uneven sizes (an empty one too), each of its own bytes.
  std::vector<std::string> bytes(48);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i].assign((i * 7919) % 150'000, static_cast<char>('a' + i % 26));
  std::vector<FilePiece> pieces(bytes.size());
  std::vector<std::thread> threads;
  for (size_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (size_t i = t; i < bytes.size(); i += 4) {
        auto piece = (*file)->append(bytes[i]);
        ASSERT_TRUE(piece.ok());
        pieces[i] = *piece;
      }
    });
  }
  for (auto& thread : threads) thread.join();

  for (size_t i = 0; i < bytes.size(); ++i) {
    ASSERT_EQ(pieces[i].size, bytes[i].size());
    std::string back(bytes[i].size(), '\0');
    ASSERT_TRUE(pread_exact((*file)->fd(), back.data(), back.size(), pieces[i].offset));
    EXPECT_EQ(back, bytes[i]) << "piece " << i;
  }
  // An empty piece may start where another starts: it goes first.
  std::sort(pieces.begin(), pieces.end(), [](const FilePiece& a, const FilePiece& b) {
    return std::pair(a.offset, a.size) < std::pair(b.offset, b.size);
  });
  for (size_t i = 1; i < pieces.size(); ++i) EXPECT_GE(pieces[i].offset, pieces[i - 1].offset + pieces[i - 1].size);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "the file has no name in the folder";
}

TEST(ScratchFile, PiecesFromSeveralThreadsReadBackAsThemselvesAndTheFileHasNoName) { expect_pieces_read_back(false); }

TEST(ScratchFile, WithoutAUsableTemporaryFolderItIsMadeInMemory) { expect_pieces_read_back(true); }

}  // namespace
}  // namespace tesmora
