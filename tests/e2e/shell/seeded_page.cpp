/*
 * Helpers that reload the page after guides were seeded and read the program's files back
 * independently. The decoders give nullopt for malformed input, while read_all gives an empty
 * string for a file that cannot be opened.
 */
#include "e2e/shell/seeded_page.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <spng.h>

#include <fstream>
#include <iterator>

namespace tesmora::e2e {

namespace fs = std::filesystem;

fs::path storage_of(PageDriver& page) { return page.session().data_home() / "com.tesmora.desktop" / "storage"; }

void reload_with_guide(PageDriver& page, const std::string& title) {
  // The timer lets this script return its answer before the reload discards the page.
  page.eval("setTimeout(() => location.reload(), 0); return null;");
  ASSERT_TRUE(eventually([&] {
    return page.driver().execute(
               "return [...document.querySelectorAll('main tbody tr')].some((r) => "
               "r.textContent.includes(arguments[0]));",
               Json::array({title})) == Json(true);
  })) << "the dashboard never listed the seeded guide";
}

std::string read_all(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<std::string> base64_decode(const std::string& text) {
  // Base64 shrinks on decoding, so the text's length is room enough: 8 characters give at most 6
  // bytes.
  std::string bytes(text.size(), '\0');
  size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(), nullptr,
                        &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

std::optional<RgbaImage> decode_png(const std::string& bytes) {
  spng_ctx* ctx = spng_ctx_new(0);
  std::optional<RgbaImage> image;
  spng_ihdr header{};
  size_t size = 0;
  if (spng_set_png_buffer(ctx, bytes.data(), bytes.size()) == 0 && spng_get_ihdr(ctx, &header) == 0 &&
      spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0) {
    RgbaImage decoded(header.width, header.height);
    // The decoder writes `size` bytes, so the buffer must match exactly; a 2 x 3 image needs 2 * 3
    // * 4 = 24.
    if (size == decoded.pixels.size() && spng_decode_image(ctx, decoded.pixels.data(), size, SPNG_FMT_RGBA8, 0) == 0) {
      image = std::move(decoded);
    }
  }
  spng_ctx_free(ctx);
  return image;
}

}  // namespace tesmora::e2e
