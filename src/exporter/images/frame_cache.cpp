/*
 * Makes a step's picture from its screenshot and keeps finished pictures in a folder so that later
 * exports can skip decoding, drawing and encoding. The key is a hash of everything the picture
 * depends on, so changed input leads to a new entry and nothing has to be invalidated. Entries
 * carry a digest that is verified on reading, and their modification time records the last use.
 * Storing keeps a running size under a mutex and trims the folder once it passes the bound. Any
 * cache failure just means the picture is made again.
 */
#include "exporter/images/frame_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "exporter/export_text.h"
#include "exporter/file_bytes.h"
#include "exporter/images/step_image.h"
#include "images/decode.h"
#include "images/jpeg_encode.h"
#include "images/png_encode.h"
#include "util/atomic_file.h"
#include "util/hash.h"
#include "util/posix_io.h"
#include "util/read_file.h"

namespace tesmora::exporter {
namespace {

namespace fs = std::filesystem;

// Bumped whenever the rendering changes within one version of the program.
constexpr std::string_view kRenderRevision = "1";
constexpr std::size_t kDigestSize = 32;

// Compares only the leading signature bytes, which is enough to tell the two formats apart.
bool looks_like(std::string_view bytes, PictureFormat format) {
  if (format == PictureFormat::Png) return bytes.starts_with("\x89PNG\r\n\x1a\n");
  return bytes.starts_with("\xff\xd8\xff");
}

// Writes a value so that different values give different key text. Absent is "-", doubles are
// their exact bits (1.0 is 3ff0000000000000) so no rounding merges two views, and strings carry
// their length so a "|" inside one cannot pass for a separator.
template <typename T>
std::string optional_text(const std::optional<T>& value) {
  if (!value) return "-";
  if constexpr (std::is_same_v<T, double>) return fmt::format("{:016x}", std::bit_cast<uint64_t>(*value));
  if constexpr (std::is_same_v<T, std::string_view>) return fmt::format("{}:{}", value->size(), *value);
  if constexpr (std::is_integral_v<T>) return std::to_string(*value);
  return "?";
}

// Any new input that changes the rendered pixels or their encoding must be added here; otherwise
// old entries would be served for it. The screenshot enters by content, so a renamed file still
// hits and an edited one misses.
std::string picture_key(std::string_view screenshot, const StepView& view, std::optional<Rgba> ring,
                        PictureFormat format) {
  const std::string ring_text = ring ? fmt::format("{},{},{},{}", ring->r, ring->g, ring->b, ring->a) : "-";
  const std::string parts = fmt::format(
      "tesmora-frame|{}|{}|{}|{}x{}|{}|{}|{}|{}|{}|{}|{}|{}", TESMORA_VERSION, kRenderRevision, sha256_hex(screenshot),
      kStepFrameWidth, kStepFrameHeight, optional_text(view.click_x), optional_text(view.click_y),
      optional_text(view.viewport_zoom), optional_text(view.viewport_x), optional_text(view.viewport_y),
      optional_text(view.action_type), ring_text, format == PictureFormat::Png ? "png" : "jpeg");
  return sha256_hex(parts);
}

}  // namespace

// Entries are spread over subfolders named by the key's first two characters: a key starting
// "ab12" lies in folder "ab" under its full name.
fs::path FrameCache::entry_path(std::string_view key) const {
  return folder_ / std::string(key.substr(0, 2)) / std::string(key);
}

std::optional<std::string> FrameCache::find(std::string_view key) const {
  const fs::path path = entry_path(key);
  auto bytes = read_whole_file(path);
  // The picture and its digest: a file cut short by a crash is a miss.
  if (!bytes || bytes->size() <= kDigestSize) return std::nullopt;
  // An entry is the picture followed by the 32 raw bytes of its SHA-256, so the body is all but
  // the last 32.
  const std::string_view body(bytes->data(), bytes->size() - kDigestSize);
  const Sha256Digest digest = sha256(body);
  if (std::memcmp(digest.data(), bytes->data() + body.size(), kDigestSize) != 0) return std::nullopt;
  // Used now: the trim keeps what was used last.
  (void)::utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
  // Cuts the digest off, leaving the picture alone for the caller.
  bytes->resize(body.size());
  return bytes;
}

// Writes to a temporary file and renames it into place, so a reader meets the old entry, the new
// one or none, but not a half-written one. Failures are silent, as the caller already holds the
// picture.
void FrameCache::store(std::string_view key, std::string_view bytes) const {
  const fs::path path = entry_path(key);
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec) return;
  const Sha256Digest digest = sha256(bytes);
  // No flush: a cache entry lost or torn by a crash is only made again.
  const fs::path temporary = temporary_beside(path);
  // O_EXCL refuses a name that already exists, so two writers cannot share one temporary file.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const bool written = write_all(fd, bytes).ok() &&
                       write_all(fd, std::string_view(reinterpret_cast<const char*>(digest.data()), kDigestSize)).ok();
  ::close(fd);
  // Covers both a short write and a failed rename; the temporary file must not stay behind in the
  // folder.
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return;
  }
  // Only the size tally and the trim need the lock; the file work above runs in parallel.
  std::lock_guard hold(mutex_);
  if (bytes_) *bytes_ += bytes.size() + kDigestSize;
  // Until the first trim the size is unknown, so the first successful store walks the folder to
  // learn it. Later ones only add to the tally.
  if (!bytes_ || *bytes_ > max_bytes_) trim();
}

// With the mutex held: counts what the folder holds and, past the bound,
// removes the entries used longest ago until a quarter is free.
void FrameCache::trim() const {
  struct Entry {
    fs::path path;
    uint64_t size;
    int64_t used_ns;
  };
  std::vector<Entry> entries;
  uint64_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st {};
    // lstat does not follow links, so links and folders are passed over and neither counted nor
    // removed.
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const auto size = static_cast<uint64_t>(st.st_size);
    entries.push_back({it->path(), size, st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec});
    total += size;
  }
  if (total > max_bytes_) {
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used_ns < b.used_ns; });
    // Trimming below the bound, not just to it, keeps the next stores from each walking the folder
    // again. With a bound of 1000 bytes, removal starts above 1000 and stops at 750 or less.
    const uint64_t goal = max_bytes_ / 4 * 3;
    for (const Entry& entry : entries) {
      if (total <= goal) break;
      // Only a file really removed lowers the total; one that fails or is already gone still
      // counts until the next walk.
      if (fs::remove(entry.path, ec)) total -= entry.size;
    }
  }
  bytes_ = total;
}

// The answer views buffers.encoded, on a hit as on a fresh render, so it lasts only until the
// buffers are used again. None means the screenshot is missing, unreadable, not decodable or could
// not be encoded.
std::optional<std::string_view> step_picture_into(const Step& step, const fs::path& library_root,
                                                  std::optional<Rgba> ring_color, PictureFormat format,
                                                  const FrameCache* cache, images::PictureBuffers& buffers) {
  auto path = step_screenshot_path(library_root, step.image_path);
  if (!path || !read_file_bytes_into(*path, buffers.file)) return std::nullopt;
  const StepView view = step_view_of(step);
  std::string key;
  if (cache) {
    // Keyed on the raw file bytes, before any decoding, since avoiding that work is the point of a
    // hit.
    key = picture_key(buffers.file, view, ring_color, format);
    if (auto kept = cache->find(key); kept && looks_like(*kept, format)) {
      buffers.encoded = std::move(*kept);
      return buffers.encoded;
    }
  }
  if (!images::decode_image_file_bytes_into(*path, buffers.file, buffers, buffers.decoded)) {
    return std::nullopt;
  }
  render_step_image_into(buffers.decoded, view, kStepFrameWidth, kStepFrameHeight, ring_color, buffers.frame,
                         &buffers.rows);
  if (format == PictureFormat::Png) {
    if (!images::encode_png_into(buffers.frame, buffers)) return std::nullopt;
  } else {
    if (!buffers.jpeg.encode(buffers.frame, kPrintJpegQuality, buffers.encoded)) return std::nullopt;
  }
  // Reached only after a successful encode, so failures are never cached and are tried again next
  // time.
  if (cache) cache->store(key, buffers.encoded);
  return buffers.encoded;
}

std::optional<std::string> step_picture(const Step& step, const fs::path& library_root, std::optional<Rgba> ring_color,
                                        PictureFormat format, const FrameCache* cache) {
  images::PictureBuffers buffers;
  if (!step_picture_into(step, library_root, ring_color, format, cache, buffers)) return std::nullopt;
  // The buffers end with this call, so the encoded bytes are moved out instead of returning the
  // view into them.
  return std::move(buffers.encoded);
}

}  // namespace tesmora::exporter
