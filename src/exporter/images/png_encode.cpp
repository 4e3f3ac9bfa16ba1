/*
 * Compresses an RGBA picture into PNG bytes held in memory, through libspng, and gives none when
 * the pixel buffer does not match the stated size or the encoding fails.
 */
#include "exporter/images/png_encode.h"

#include <spng.h>

#include <cstdlib>
#include <memory>

namespace tesmora::exporter {
namespace {

struct SpngDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

}  // namespace

std::optional<std::string> encode_png(const RgbaImage& image) {
  // Widening first keeps the product out of 32-bit arithmetic; 1014 x 562 needs exactly 2279472
  // bytes.
  if (image.width == 0 || image.height == 0 || image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4) {
    return std::nullopt;
  }
  std::unique_ptr<spng_ctx, SpngDeleter> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return std::nullopt;
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  // Level 1 favours speed over size, and options have to be set before encoding begins.
  spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1);
  spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_ALL);
  spng_ihdr ihdr{};
  ihdr.width = image.width;
  ihdr.height = image.height;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (spng_set_ihdr(ctx.get(), &ihdr) != 0) return std::nullopt;
  if (spng_encode_image(ctx.get(), image.pixels.data(), image.pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0) {
    return std::nullopt;
  }
  size_t len = 0;
  int error = 0;
  // The caller owns this malloc'd buffer, which the context's deleter does not release.
  void* buf = spng_get_png_buffer(ctx.get(), &len, &error);
  if (!buf || error != 0) {
    std::free(buf);
    return std::nullopt;
  }
  std::string out(static_cast<const char*>(buf), len);
  std::free(buf);
  return out;
}

}  // namespace tesmora::exporter
