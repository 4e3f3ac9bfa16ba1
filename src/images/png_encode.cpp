#include "images/png_encode.h"

#include <spng.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include <fmt/format.h>

#include "images/png_deflate.h"
#include "images/spng_handle.h"

namespace tesmora::images {
namespace {

// libdeflate's second level: on step frames (text and flat areas, often
// scaled up) about 45 % faster than its first, whose fastest match finder
// labours over such long repeats, and a few per cent smaller (bench/).
constexpr int kFastLevel = 2;

Error spng_error(const char* what, int code) { return err(fmt::format("{}: {}", what, spng_strerror(code))); }

Status configure_encoder(spng_ctx* ctx, const RgbaImage& image, PngSpeed speed) {
  spng_ihdr ihdr{};
  ihdr.width = image.width;
  ihdr.height = image.height;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (int rc = spng_set_ihdr(ctx, &ihdr)) return spng_error("PNG header", rc);
  if (speed == PngSpeed::Fast) {
    // zlib level 1 with the Sub filter alone: desktop screenshots are flat
    // areas and text in rows, where Sub packs about as well as trying every
    // filter per row, at a fifth of the default encoder's time (bench/).
    // zlib streams the rows; libdeflate would want the whole filtered image
    // and its output in buffers of their own, whose first touches cost more
    // than it saves on a full screen.
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 1);
    spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_SUB);
  }
  return {};
}

}  // namespace

std::optional<std::string> encode_png(const RgbaImage& image) {
  // One filter for every row: trying all five per row triples the time and
  // saves about 1 % on screenshots. An opaque image decodes to the same
  // pixels without its alpha channel.
  return encode_png_deflate(image, image.opaque(), PngRowFilter::Paeth, kFastLevel);
}

bool encode_png_into(const RgbaImage& image, PictureBuffers& buffers) {
  return encode_png_deflate_into(image, image.opaque(), PngRowFilter::Paeth, kFastLevel, buffers);
}

Result<std::vector<uint8_t>> encode_capture_png(const RgbaImage& image, PngSpeed speed) {
  if (image.width == 0 || image.height == 0 || image.pixels.size() != std::size_t{image.width} * image.height * 4)
    return err("PNG encode: image size does not match its pixels");
  SpngHandle ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return err("PNG encode: out of memory");
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  TRY(configure_encoder(ctx.get(), image, speed));
  if (int rc =
          spng_encode_image(ctx.get(), image.pixels.data(), image.pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE))
    return spng_error("PNG encode", rc);
  size_t len = 0;
  int rc = 0;
  void* buffer = spng_get_png_buffer(ctx.get(), &len, &rc);
  if (!buffer) return spng_error("PNG encode", rc);
  std::vector<uint8_t> out(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + len);
  std::free(buffer);
  return out;
}

Status write_png_file(const std::filesystem::path& file, const RgbaImage& image, PngSpeed speed) {
  auto png = TRY(encode_capture_png(image, speed));
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return err(fmt::format("cannot create {}", file.string()));
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  out.close();
  if (!out) return err(fmt::format("cannot write {}", file.string()));
  return {};
}

}  // namespace tesmora::images
