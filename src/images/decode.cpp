#include "images/decode.h"

#include <spng.h>

#include <memory>

#include "images/png_deflate.h"
#include "images/spng_handle.h"
#include "images/turbojpeg_handle.h"
#include "util/read_file.h"
#include "util/text.h"

namespace tesmora::images {
namespace {

bool within_pixel_cap(uint64_t w, uint64_t h) { return w > 0 && h > 0 && w * h <= kMaxImagePixels; }

bool has_prefix(std::string_view bytes, std::string_view sig) { return bytes.substr(0, sig.size()) == sig; }

bool decode_png_into(std::string_view bytes, PictureBuffers& work, RgbaImage& img) {
  // The PNGs this program writes itself (8-bit truecolour) inflate faster
  // through libdeflate; libspng reads every other kind, and decides on any
  // file the fast reader has doubts about.
  if (decode_png_deflate_into(bytes, kMaxImagePixels, work, img)) return true;
  // Each chunk's CRC still guards the data; the zlib stream's own Adler-32
  // over every decoded byte would check it a second time.
  SpngHandle ctx(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32));
  if (!ctx) return false;
  // Text and other ancillary chunks are not needed; cap what they may cost.
  spng_set_chunk_limits(ctx.get(), 1u << 24, 1u << 24);
  if (spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0) return false;
  spng_ihdr ihdr{};
  if (spng_get_ihdr(ctx.get(), &ihdr) != 0 || !within_pixel_cap(ihdr.width, ihdr.height)) return false;
  size_t size = 0;
  if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size) != 0) return false;
  if (size != static_cast<size_t>(ihdr.width) * ihdr.height * 4) return false;
  img.reshape(ihdr.width, ihdr.height);
  return spng_decode_image(ctx.get(), img.pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) == 0;
}

bool decode_jpeg_into(std::string_view bytes, RgbaImage& img) {
  TjHandle tj(tjInitDecompress());
  if (!tj) return false;
  auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  int w = 0, h = 0, subsamp = 0, colorspace = 0;
  if (tjDecompressHeader3(tj.get(), data, bytes.size(), &w, &h, &subsamp, &colorspace) != 0) return false;
  if (w <= 0 || h <= 0 || !within_pixel_cap(static_cast<uint64_t>(w), static_cast<uint64_t>(h))) return false;
  img.reshape(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  return tjDecompress2(tj.get(), data, bytes.size(), img.pixels.data(), w, 0, h, TJPF_RGBA, 0) == 0;
}

// The format found from the content.
bool decode_image_into(std::string_view bytes, PictureBuffers& work, RgbaImage& img) {
  if (has_prefix(bytes, "\x89PNG\r\n\x1a\n")) return decode_png_into(bytes, work, img);
  if (has_prefix(bytes, "\xff\xd8\xff")) return decode_jpeg_into(bytes, img);
  return false;
}

// One of the image-returning decoders above, with buffers of its own.
template <typename Decode>
std::optional<RgbaImage> decoded(Decode&& decode) {
  PictureBuffers work;
  RgbaImage img;
  if (!decode(work, img)) return std::nullopt;
  return img;
}

}  // namespace

bool decode_image_file_bytes_into(const std::filesystem::path& path, std::string_view bytes, PictureBuffers& work,
                                  RgbaImage& img) {
  std::string ext = to_lower_ascii(path.extension().string());
  if (ext == ".png") return decode_png_into(bytes, work, img);
  if (ext == ".jpg" || ext == ".jpeg") return decode_jpeg_into(bytes, img);
  return decode_image_into(bytes, work, img);
}

std::optional<RgbaImage> decode_png(std::string_view bytes) {
  return decoded([&](PictureBuffers& work, RgbaImage& img) { return decode_png_into(bytes, work, img); });
}

std::optional<RgbaImage> decode_jpeg(std::string_view bytes) {
  return decoded([&](PictureBuffers&, RgbaImage& img) { return decode_jpeg_into(bytes, img); });
}

std::optional<RgbaImage> decode_image(std::string_view bytes) {
  return decoded([&](PictureBuffers& work, RgbaImage& img) { return decode_image_into(bytes, work, img); });
}

std::optional<RgbaImage> decode_image_file(const std::filesystem::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return std::nullopt;
  return decode_image_file_bytes(path, *bytes);
}

std::optional<RgbaImage> decode_image_file_bytes(const std::filesystem::path& path, std::string_view bytes) {
  return decoded(
      [&](PictureBuffers& work, RgbaImage& img) { return decode_image_file_bytes_into(path, bytes, work, img); });
}

Result<RgbaImage> read_png_file(const std::filesystem::path& file) {
  auto bytes = read_file_bytes(file);
  if (!bytes) return err("cannot open " + file.string());
  auto image = decode_png(*bytes);
  if (!image) return err("cannot decode " + file.string());
  return std::move(*image);
}

}  // namespace tesmora::images
