#pragma once

#include <memory>
#include <optional>
#include <string>

#include "util/rgba_image.h"

namespace tesmora::images {

// A baseline JPEG of an opaque image (alpha is ignored) at `quality`
// (1..100), colour kept at full resolution (4:4:4); none when the encoder
// fails.
std::optional<std::string> encode_jpeg(const RgbaImage& image, int quality);

// The same encoder kept from picture to picture, its state and its output
// buffer (grown to the largest picture seen) made once instead of for every
// picture.
class JpegEncoder {
 public:
  JpegEncoder() = default;
  ~JpegEncoder();
  JpegEncoder(const JpegEncoder&) = delete;
  JpegEncoder& operator=(const JpegEncoder&) = delete;

  // The JPEG of encode_jpeg into `out` (its memory kept); false when the
  // encoder fails, `out` then unspecified.
  bool encode(const RgbaImage& image, int quality, std::string& out);

 private:
  void* handle_ = nullptr;
  std::unique_ptr<unsigned char[]> buffer_;
  unsigned long capacity_ = 0;
};

}  // namespace tesmora::images
