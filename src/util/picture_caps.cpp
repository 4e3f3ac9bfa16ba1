/*
 * Judges a picture file without decoding it: type and size come from the open descriptor, then the
 * dimensions from the PNG or JPEG header in the first block. Content of another format, or a JPEG
 * whose frame is not found in that block, passes.
 */
#include "util/picture_caps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace tesmora {
namespace {

constexpr std::size_t kHeaderBytes = 64 * 1024;

uint32_t big_endian(const unsigned char* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

// Sides of at most 32 bits each cannot overflow the 64-bit product.
bool fits(uint64_t width, uint64_t height) { return width * height <= kMaxPicturePixels; }

// The frame size of a JPEG from its start-of-frame segment, when it lies
// within the bytes read; true when it does not (the decoder then decides).
bool jpeg_fits(const unsigned char* p, std::size_t n) {
  std::size_t at = 2;
  while (at + 4 <= n) {
    if (p[at] != 0xFF) return true;
    const unsigned char marker = p[at + 1];
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    // These markers stand alone, with no length field after them.
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      at += 2;
      continue;
    }
    const std::size_t length = big_endian(p + at + 2, 2);
    // C4, C8 and CC lie in the range of the frame markers but do not start a frame.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 9 > n) return true;
      // Height is stored before width, after the marker, the length and one precision byte.
      return fits(big_endian(p + at + 7, 2), big_endian(p + at + 5, 2));
    }
    if (length < 2) return false;
    // The length counts its own two bytes but not the marker's two.
    at += 2 + length;
  }
  return true;
}

}  // namespace

bool picture_file_within_caps(const std::filesystem::path& file) {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the S_ISREG test then
  // refuses it.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kMaxPictureFileBytes) {
    ::close(fd);
    return false;
  }
  std::string head(kHeaderBytes, '\0');
  std::size_t n = 0;
  while (n < head.size()) {
    const ssize_t got = ::read(fd, head.data() + n, head.size() - n);
    if (got <= 0) break;
    n += static_cast<std::size_t>(got);
  }
  ::close(fd);
  const auto* p = reinterpret_cast<const unsigned char*>(head.data());
  static constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (n >= 24 && std::equal(kPng, kPng + 8, p)) return fits(big_endian(p + 16, 4), big_endian(p + 20, 4));
  if (n >= 4 && p[0] == 0xFF && p[1] == 0xD8) return jpeg_fits(p, n);
  return true;
}

}  // namespace tesmora
