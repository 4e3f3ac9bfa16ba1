#include "images/jpeg_encode.h"

#include "images/turbojpeg_handle.h"

namespace tesmora::images {

std::optional<std::string> encode_jpeg(const RgbaImage& image, int quality) {
  if (image.width == 0 || image.height == 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4) {
    return std::nullopt;
  }
  TjHandle tj(tjInitCompress());
  if (!tj) return std::nullopt;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const int rc =
      tjCompress2(tj.get(), image.pixels.data(), static_cast<int>(image.width), 0, static_cast<int>(image.height),
                  TJPF_RGBA, &buffer, &size, TJSAMP_444, quality, TJFLAG_ACCURATEDCT);
  std::optional<std::string> out;
  if (rc == 0 && buffer) out.emplace(reinterpret_cast<const char*>(buffer), size);
  tjFree(buffer);
  return out;
}

}  // namespace tesmora::images
