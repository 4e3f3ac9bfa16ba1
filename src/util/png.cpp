/*
 * Encodes and decodes 8-bit RGBA pictures with libspng, in memory, with two file functions built
 * on top. Each call makes its own context, which Ctx frees on every way out. libspng's codes
 * become error texts that name the failing stage, and TRY hands an error on to the caller.
 */
#include "util/png.h"

#include <spng.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <fmt/format.h>

namespace tesmora {
namespace {

struct CtxDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxDeleter>;

// Reads like "PNG decode: ..." with libspng's own text for the code.
Error spng_error(const char* what, int code) { return err(fmt::format("{}: {}", what, spng_strerror(code))); }

Status configure_encoder(spng_ctx* ctx, const RgbaImage& image, PngSpeed speed) {
  spng_ihdr ihdr{};
  ihdr.width = image.width;
  ihdr.height = image.height;
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  // libspng answers 0 for success, so a nonzero code enters the branch.
  if (int rc = spng_set_ihdr(ctx, &ihdr)) return spng_error("PNG header", rc);
  if (speed == PngSpeed::Fast) {
    // zlib level 1 with the Sub filter alone: desktop screenshots are flat
    // areas and text in rows, where Sub packs about as well as trying every
    // filter per row, at a fifth of the default encoder's time (bench/).
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 1);
    spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_SUB);
  }
  return {};
}

}  // namespace

Result<std::vector<uint8_t>> encode_png(const RgbaImage& image, PngSpeed speed) {
  // The encoder is handed the whole pixel buffer, so it must hold exactly four bytes a pixel: 10
  // by 5 needs 200. The product is worked out in size_t, not in the type of the sides.
  if (image.width == 0 || image.height == 0 || image.pixels.size() != std::size_t{image.width} * image.height * 4)
    return err("PNG encode: image size does not match its pixels");
  Ctx ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  if (!ctx) return err("PNG encode: out of memory");
  // Must be set before encoding: it makes libspng collect the output itself, for
  // spng_get_png_buffer to hand over below.
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  TRY(configure_encoder(ctx.get(), image, speed));
  if (int rc = spng_encode_image(ctx.get(), image.pixels.data(), image.pixels.size(), SPNG_FMT_PNG,
                                 SPNG_ENCODE_FINALIZE))
    return spng_error("PNG encode", rc);
  size_t len = 0;
  int rc = 0;
  void* buffer = spng_get_png_buffer(ctx.get(), &len, &rc);
  if (!buffer) return spng_error("PNG encode", rc);
  std::vector<uint8_t> out(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + len);
  // The buffer came from libspng's malloc and belongs to the caller once fetched; freeing the
  // context does not release it.
  std::free(buffer);
  return out;
}

Status write_png_file(const std::filesystem::path& file, const RgbaImage& image, PngSpeed speed) {
  auto png = TRY(encode_png(image, speed));
  // Opened only after the encoding succeeded, so a picture that cannot be encoded leaves an
  // existing file as it was.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return err(fmt::format("cannot create {}", file.string()));
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // Closing flushes what the stream still holds, so the test after it also catches an error, such
  // as a full disk, that write() did not show.
  out.close();
  if (!out) return err(fmt::format("cannot write {}", file.string()));
  return {};
}

Result<RgbaImage> decode_png(std::span<const uint8_t> data) {
  Ctx ctx(spng_ctx_new(0));
  if (!ctx) return err("PNG decode: out of memory");
  if (int rc = spng_set_png_buffer(ctx.get(), data.data(), data.size())) return spng_error("PNG decode", rc);
  spng_ihdr ihdr{};
  if (int rc = spng_get_ihdr(ctx.get(), &ihdr)) return spng_error("PNG decode", rc);
  size_t len = 0;
  if (int rc = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &len)) return spng_error("PNG decode", rc);
  RgbaImage image(ihdr.width, ihdr.height);
  // The decoder writes len bytes into pixels, so both sizes must agree before it runs.
  if (image.pixels.size() != len) return err("PNG decode: unexpected image size");
  // SPNG_DECODE_TRNS applies a tRNS chunk, so transparency stored outside the pixels ends up in
  // the alpha channel.
  if (int rc = spng_decode_image(ctx.get(), image.pixels.data(), len, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS))
    return spng_error("PNG decode", rc);
  return image;
}

Result<RgbaImage> read_png_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return err(fmt::format("cannot open {}", file.string()));
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return decode_png(data);
}

}  // namespace tesmora
