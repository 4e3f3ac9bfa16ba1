#include "util/scratch_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "util/posix_io.h"

namespace tesmora {

Result<std::unique_ptr<ScratchFile>> ScratchFile::create() {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  int fd = ec ? -1 : ::open(base.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Some file systems make no unnamed files; memory still spares the
  // writer's own heap the pages.
  if (fd < 0) fd = ::memfd_create("tesmora-scratch", MFD_CLOEXEC);
  if (fd < 0) return err(errno_text(errno));
  return std::unique_ptr<ScratchFile>(new ScratchFile(fd));
}

ScratchFile::~ScratchFile() { ::close(fd_); }

Result<FilePiece> ScratchFile::append(std::string_view bytes) {
  const FilePiece piece{.offset = end_.fetch_add(bytes.size()), .size = bytes.size()};
  TRY(pwrite_all(fd_, bytes, piece.offset));
  return piece;
}

}  // namespace tesmora
