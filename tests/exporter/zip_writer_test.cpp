// Zip archives written straight into a file: the same bytes as the archive
// made in memory from the same entries, entries read from pieces of another
// file included; a file that refuses writes fails the archive as the
// file's failure, a piece that cannot be read as the archive's.

#include "exporter/memory_zip.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "util/scratch_file.h"

namespace tesmora::exporter {
namespace {

using Compression = ZipWriter::Compression;

std::string read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string noise(size_t size, uint32_t seed) {
  std::string out(size, '\0');
  for (char& c : out) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return out;
}

TEST(ZipWriter, AnArchiveWrittenIntoAFileIsTheArchiveMadeInMemory) {
  tesmora::test::TempDir dir;
  auto pieces = ScratchFile::create();
  ASSERT_TRUE(pieces.ok());
  struct Entry {
    std::string name;
    std::string bytes;
    std::optional<Compression> method;
    bool from_file;
  };
  std::string xml;
  for (int i = 0; i < 20000; ++i) xml += "<w:p><w:r><w:t>step " + std::to_string(i) + "</w:t></w:r></w:p>";
  const std::vector<Entry> entries = {
      {"[Content_Types].xml", "<Types/>", std::nullopt, false},
      {"word/document.xml", xml, std::nullopt, false},
      {"word/media/image1.png", noise(300'000, 1), Compression::Store, true},
      {"word/media/image2.png", noise(70'000, 2), Compression::Store, false},
      {"word/media/image3.png", xml.substr(0, 90'000), std::nullopt, true},  // deflated from the file
      {"word/empty.xml", "", std::nullopt, true},
      {"word/document.xml", "<w:document/>", std::nullopt, false},  // replaces the first
  };

  MemoryZipWriter memory;
  const std::filesystem::path file = dir / "archive.zip";
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  {
    FileZipWriter zip(fd);
    for (const Entry& e : entries) {
      ASSERT_TRUE(memory.add(e.name, e.bytes, e.method)) << e.name;
      if (e.from_file) {
        auto piece = (*pieces)->append(e.bytes);
        ASSERT_TRUE(piece.ok());
        ASSERT_TRUE(zip.add_file_piece(e.name, (*pieces)->fd(), *piece, e.method)) << e.name;
      } else {
        ASSERT_TRUE(zip.add_borrowed(e.name, e.bytes, e.method)) << e.name;
      }
    }
    ASSERT_TRUE(zip.finish());
  }
  ::close(fd);
  auto in_memory = memory.finish();
  ASSERT_TRUE(in_memory.ok());
  EXPECT_TRUE(read(file) == *in_memory) << "the same bytes";
  auto back = read_memory_zip(read(file));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back->size(), 6u);
  EXPECT_EQ(back->at("word/document.xml"), "<w:document/>");
  EXPECT_TRUE(back->at("word/media/image1.png") == entries[2].bytes);
  EXPECT_TRUE(back->at("word/media/image3.png") == entries[4].bytes);
}

TEST(ZipWriter, TheFilesFailureAndTheArchivesAreTold) {
  // /dev/full takes no byte: "no space".
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  {
    FileZipWriter zip(full);
    ASSERT_TRUE(zip.add("a.xml", "<a/>"));
    auto finished = zip.finish();
    ASSERT_FALSE(finished.ok());
    EXPECT_EQ(finished.error(), "Not enough free disk space");
    EXPECT_TRUE(zip.file_failed());
  }
  ::close(full);

  // A piece past the end of its file cannot be read: the archive fails.
  tesmora::test::TempDir dir;
  auto pieces = ScratchFile::create();
  ASSERT_TRUE(pieces.ok());
  ASSERT_TRUE((*pieces)->append("short").ok());
  const std::filesystem::path file = dir / "archive.zip";
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  {
    FileZipWriter zip(fd);
    ASSERT_TRUE(zip.add_file_piece("p.png", (*pieces)->fd(), FilePiece{.offset = 2, .size = 100}, Compression::Store));
    auto finished = zip.finish();
    ASSERT_FALSE(finished.ok());
    EXPECT_EQ(finished.error(), "zip finish");
    EXPECT_FALSE(zip.file_failed());
  }
  ::close(fd);
}

}  // namespace
}  // namespace tesmora::exporter
