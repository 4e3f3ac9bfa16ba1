#include "images/decode.h"

#include <spng.h>

#include <memory>

#include "images/png_deflate.h"
#include "images/turbojpeg_handle.h"
#include "util/read_file.h"
#include "util/text.h"

namespace tesmora::images {
namespace {

bool within_pixel_cap(uint64_t w, uint64_t h) { return w > 0 && h > 0 && w * h <= kMaxImagePixels; }

struct SpngDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

bool has_prefix(std::string_view bytes, std::string_view sig) { return bytes.substr(0, sig.size()) == sig; }

}  // namespace

std::optional<RgbaImage> decode_png(std::string_view bytes) {
  // The PNGs this program writes itself (8-bit truecolour) inflate faster
  // through libdeflate; libspng reads every other kind, and decides on any
  // file the fast reader has doubts about.
  if (auto image = decode_png_deflate(bytes, kMaxImagePixels)) return image;
  // Each chunk's CRC still guards the data; the zlib stream's own Adler-32
  // over every decoded byte would check it a second time.
  std::unique_ptr<spng_ctx, SpngDeleter> ctx(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32));
  if (!ctx) return std::nullopt;
  // Text and other ancillary chunks are not needed; cap what they may cost.
  spng_set_chunk_limits(ctx.get(), 1u << 24, 1u << 24);
  if (spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0) return std::nullopt;
  spng_ihdr ihdr{};
  if (spng_get_ihdr(ctx.get(), &ihdr) != 0 || !within_pixel_cap(ihdr.width, ihdr.height)) return std::nullopt;
  size_t size = 0;
  if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size) != 0) return std::nullopt;
  RgbaImage img;
  img.width = ihdr.width;
  img.height = ihdr.height;
  if (size != static_cast<size_t>(img.width) * img.height * 4) return std::nullopt;
  img.pixels.resize(size);
  if (spng_decode_image(ctx.get(), img.pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) {
    return std::nullopt;
  }
  return img;
}

std::optional<RgbaImage> decode_jpeg(std::string_view bytes) {
  TjHandle tj(tjInitDecompress());
  if (!tj) return std::nullopt;
  auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  int w = 0, h = 0, subsamp = 0, colorspace = 0;
  if (tjDecompressHeader3(tj.get(), data, bytes.size(), &w, &h, &subsamp, &colorspace) != 0) return std::nullopt;
  if (w <= 0 || h <= 0 || !within_pixel_cap(static_cast<uint64_t>(w), static_cast<uint64_t>(h))) return std::nullopt;
  RgbaImage img = RgbaImage::unset(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  if (tjDecompress2(tj.get(), data, bytes.size(), img.pixels.data(), w, 0, h, TJPF_RGBA, 0) != 0) {
    return std::nullopt;
  }
  return img;
}

std::optional<RgbaImage> decode_image(std::string_view bytes) {
  if (has_prefix(bytes, "\x89PNG\r\n\x1a\n")) return decode_png(bytes);
  if (has_prefix(bytes, "\xff\xd8\xff")) return decode_jpeg(bytes);
  return std::nullopt;
}

std::optional<RgbaImage> decode_image_file(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return std::nullopt;
  return decode_image_file_bytes(path, *bytes);
}

std::optional<RgbaImage> decode_image_file_bytes(const std::filesystem::path& path, std::string_view bytes) {
  std::string ext = to_lower_ascii(path.extension().string());
  if (ext == ".png") return decode_png(bytes);
  if (ext == ".jpg" || ext == ".jpeg") return decode_jpeg(bytes);
  return decode_image(bytes);
}

Result<RgbaImage> read_png_file(const std::filesystem::path& file) {
  auto bytes = read_file_bytes(file);
  if (!bytes) return err("cannot open " + file.string());
  auto image = decode_png(*bytes);
  if (!image) return err("cannot decode " + file.string());
  return std::move(*image);
}

}  // namespace tesmora::images
