#pragma once

// Zip archives built and read in memory (libzip over a growable buffer), for
// packages that reach the disk whole or not at all.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace tesmora::exporter {

// A zip archive being written into memory. Every entry is dated 1980-01-01
// 00:00:00, so the same entries give the same bytes.
class MemoryZipWriter {
 public:
  // Deflate at the default level, or stored as they are (for an archive
  // that is only read back in memory).
  enum class Compression { Deflate, Store };
  explicit MemoryZipWriter(Compression compression = Compression::Deflate);
  ~MemoryZipWriter();
  MemoryZipWriter(const MemoryZipWriter&) = delete;
  MemoryZipWriter& operator=(const MemoryZipWriter&) = delete;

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
  // Writes the central directory and hands back the archive ("zip finish").
  Result<std::string> finish();
  // The same, the archive handed to `write` a piece at a time instead of
  // as one string; the writer's failure is answered as it is.
  Status finish_into(const std::function<Status(std::string_view)>& write);

 private:
  struct Impl;
  Impl* impl_;
  Compression compression_;
};

// Entries by name in ascending byte order; a later entry of the same name
// replaces an earlier one.
using ZipEntries = std::map<std::string, std::string>;

// Errors: "read docx zip" (not a readable archive), "zip entry" (an entry
// cannot be opened), "read zip entry" (its content cannot be read).
Result<ZipEntries> read_memory_zip(std::string_view bytes);

}  // namespace tesmora::exporter
