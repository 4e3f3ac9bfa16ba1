#include "commands/png_check.h"

#include <spng.h>

#include <memory>
#include <vector>

namespace tesmora::commands {
namespace {

// No canvas of the page's web view is larger than this; the limit keeps the
// row buffer of a forged header small.
constexpr uint32_t kMaxSide = 1u << 16;

struct CtxFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

}  // namespace

bool is_decodable_png(std::string_view bytes) {
  std::unique_ptr<spng_ctx, CtxFree> ctx(spng_ctx_new(0));
  if (!ctx) return false;
  if (spng_set_image_limits(ctx.get(), kMaxSide, kMaxSide) != 0) return false;
  if (spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0) return false;
  spng_ihdr ihdr{};
  if (spng_get_ihdr(ctx.get(), &ihdr) != 0 || ihdr.height == 0) return false;
  size_t image_size = 0;
  if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &image_size) != 0) return false;
  // Row by row, so checking a large image needs one row of memory.
  if (spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_PROGRESSIVE) != 0) return false;
  std::vector<unsigned char> row(image_size / ihdr.height);
  int rc = 0;
  do {
    rc = spng_decode_row(ctx.get(), row.data(), row.size());
  } while (rc == 0);
  return rc == SPNG_EOI;
}

}  // namespace tesmora::commands
