/*
 * Compresses RGBA pixels to JPEG through a TurboJPEG handle and an output buffer that the encoder
 * owns, both made on first use and kept for later pictures. The free function makes an encoder for
 * its one call.
 */
#include "images/jpeg_encode.h"

#include <turbojpeg.h>

namespace tesmora::images {

JpegEncoder::~JpegEncoder() {
  if (handle_) tjDestroy(handle_);
}

bool JpegEncoder::encode(const RgbaImage& image, int quality, std::string& out) {
  // The library is given no length for the pixels, so a short buffer would be read past its end.
  if (image.width == 0 || image.height == 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4) {
    return false;
  }
  if (!handle_) handle_ = tjInitCompress();
  if (!handle_) return false;
  const unsigned long bound = tjBufSize(static_cast<int>(image.width), static_cast<int>(image.height), TJSAMP_444);
  if (bound == static_cast<unsigned long>(-1)) return false;
  // Large enough for any picture of this size, so the encoder never
  // reallocates it; only the bytes it writes are touched.
  if (capacity_ < bound) {
    buffer_ = std::make_unique_for_overwrite<unsigned char[]>(bound);
    capacity_ = bound;
  }
  unsigned char* buffer = buffer_.get();
  // A copy, because the call overwrites it with the JPEG's length; capacity_ must keep the
  // buffer's real size.
  unsigned long size = capacity_;
  if (tjCompress2(handle_, image.pixels.data(), static_cast<int>(image.width), 0, static_cast<int>(image.height),
                  TJPF_RGBA, &buffer, &size, TJSAMP_444, quality, TJFLAG_ACCURATEDCT | TJFLAG_NOREALLOC) != 0) {
    return false;
  }
  out.assign(reinterpret_cast<const char*>(buffer), size);
  return true;
}

std::optional<std::string> encode_jpeg(const RgbaImage& image, int quality) {
  JpegEncoder encoder;
  std::string out;
  if (!encoder.encode(image, quality, out)) return std::nullopt;
  return out;
}

}  // namespace tesmora::images
