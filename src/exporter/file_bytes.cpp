/*
 * Writes a file through C stdio, whole or piece by piece, and turns a failing call's errno into
 * the error text.
 */
#include "exporter/file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

namespace tesmora::exporter {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

Error errno_error(int code) { return err(std::generic_category().message(code)); }

}  // namespace

Status write_file_bytes(const std::filesystem::path& path, std::string_view bytes) {
  return write_file_in_pieces(path, [bytes](const PieceWriter& write) { return write(bytes); });
}

Status write_file_in_pieces(const std::filesystem::path& path,
                            const std::function<Status(const PieceWriter&)>& produce) {
  // Cleared so that an older errno is not reported; EIO stands in when a failure sets none.
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  if (!f) return errno_error(errno ? errno : EIO);
  TRY(produce([&f](std::string_view piece) -> Status {
    if (!piece.empty() && std::fwrite(piece.data(), 1, piece.size(), f.get()) != piece.size()) {
      return errno_error(errno ? errno : EIO);
    }
    return {};
  }));
  // Released first so that the deleter does not close it again. Closing flushes the buffer, so a
  // full disk may show only here.
  std::FILE* raw = f.release();
  if (std::fclose(raw) != 0) return errno_error(errno ? errno : EIO);
  return {};
}

}  // namespace tesmora::exporter
