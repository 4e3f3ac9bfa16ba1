#pragma once

// Step pictures as the exports made them, kept in the program's cache
// folder under a key of everything they were made from: the screenshot's
// bytes, its placing in the frame, the click ring's colour, the encoding
// and the program's version. A later export of the guide, in any format,
// takes each picture from here instead of decoding, rendering and encoding
// it again. The folder is the program's own and disposable: an entry that
// does not check out is a miss; past its size bound the oldest entries go.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "exporter/export_records.h"
#include "images/picture_buffers.h"
#include "util/rgba_image.h"

namespace tesmora::exporter {

inline constexpr uint64_t kFrameCacheBytes = 1024ull * 1024 * 1024;

// PNG, or JPEG at the quality of printed step pictures, colour at full
// resolution: the difference to the PNG cannot be seen at the printed size
// (about 47 dB PSNR on screenshots of text).
enum class PictureFormat { Png, PrintJpeg };
inline constexpr int kPrintJpegQuality = 92;

class FrameCache {
 public:
  explicit FrameCache(std::filesystem::path folder, uint64_t max_bytes = kFrameCacheBytes)
      : folder_(std::move(folder)), max_bytes_(max_bytes) {}

  std::optional<std::string> find(std::string_view key) const;
  // Failures to store are no failure of the export: the picture is made
  // again next time.
  void store(std::string_view key, std::string_view bytes) const;

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path entry_path(std::string_view key) const;
  void trim() const;

  std::filesystem::path folder_;
  uint64_t max_bytes_;
  mutable std::mutex mutex_;
  mutable std::optional<uint64_t> bytes_;  // what the folder holds, once counted
};

// The rendered picture of a step (PNG, or JPEG at the print quality), or
// none when it has no usable screenshot; through `cache` when given.
std::optional<std::string> step_picture(const Step& step, const std::filesystem::path& library_root,
                                        std::optional<Rgba> ring_color, PictureFormat format, const FrameCache* cache);
// The same made in a rendering worker's buffers: the picture is
// buffers.encoded, valid until the buffers' next use.
std::optional<std::string_view> step_picture_into(const Step& step, const std::filesystem::path& library_root,
                                                  std::optional<Rgba> ring_color, PictureFormat format,
                                                  const FrameCache* cache, images::PictureBuffers& buffers);

}  // namespace tesmora::exporter
