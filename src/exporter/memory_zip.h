#pragma once

// Zip archives built in memory (libzip over a growable buffer) or straight
// into a file, and read from memory, for packages that reach the disk whole
// or not at all.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"
#include "util/scratch_file.h"

struct zip_source;

namespace tesmora::exporter {

// A zip archive being written. Every entry is dated 1980-01-01 00:00:00,
// so the same entries give the same bytes. The archive itself goes to
// memory (MemoryZipWriter) or into a file (FileZipWriter).
class ZipWriter {
 public:
  // Deflate at the default level, or stored as they are (for an archive
  // that is only read back in memory).
  enum class Compression { Deflate, Store };
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Errors: "zip start_file" when the entry cannot be started, "zip write"
  // when its bytes cannot be taken. The bytes are copied. `method` overrides
  // the archive's compression for this entry (images that are compressed
  // already are stored).
  Status add(std::string_view name, std::string_view bytes, std::optional<Compression> method = std::nullopt);
  // The same, the bytes taken over instead of copied.
  Status add_taking(std::string_view name, std::string&& bytes, std::optional<Compression> method = std::nullopt);
  // The same, the bytes neither copied nor taken: they must stay as they are
  // until the archive is finished.
  Status add_borrowed(std::string_view name, std::string_view bytes, std::optional<Compression> method = std::nullopt);
  // The same, the bytes a piece of the open file `fd`, read while the
  // archive is finished (a read failure fails the finish).
  Status add_file_piece(std::string_view name, int fd, FilePiece piece,
                        std::optional<Compression> method = std::nullopt);

 protected:
  struct Impl;
  ZipWriter(Impl* impl, Compression compression);
  // Adds the entry with its data from `source`, which it takes.
  Status add_source(std::string_view name, zip_source* source, std::optional<Compression> method);
  Impl* impl_;
  Compression compression_;
};

class MemoryZipWriter : public ZipWriter {
 public:
  explicit MemoryZipWriter(Compression compression = Compression::Deflate);

  // Writes the central directory and hands back the archive ("zip finish").
  Result<std::string> finish();
};

// Into the empty file open for writing at `fd`, as the archive is
// finished: the archive is never whole in memory.
class FileZipWriter : public ZipWriter {
 public:
  explicit FileZipWriter(int fd, Compression compression = Compression::Deflate);

  // Writes the entries and the central directory: "zip finish", or the
  // file system's text when the file refused a write.
  Status finish();
  // Whether a failed finish was the file's.
  bool file_failed() const;
};

// Entries by name in ascending byte order; a later entry of the same name
// replaces an earlier one.
using ZipEntries = std::map<std::string, std::string>;

// Errors: "read docx zip" (not a readable archive), "zip entry" (an entry
// cannot be opened), "read zip entry" (its content cannot be read).
Result<ZipEntries> read_memory_zip(std::string_view bytes);

}  // namespace tesmora::exporter
