/*
 * Checks the exporter's image helpers: hex colours, data URIs, the header and footer bands cut
 * from a template, and the PNG and JPEG codecs. Many cases are tables of input and wanted result,
 * where nullopt means the helper must refuse the input. Tests that need files write them into
 * temporary folders of their own and pass the folder to the helper as its storage root. The band
 * and encoder tests start from position-coded pixels, so a wrong row or channel shows up as a
 * wrong colour.
 */
#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <optional>
#include <string>
#include <vector>

#include "exporter/images/data_uri.h"
#include "exporter/images/template_bands.h"
#include "image_fixtures.h"
#include "images/color.h"
#include "images/decode.h"
#include "images/png_encode.h"
#include "support/temp_dir.h"
#include "util/base64.h"

namespace tesmora::exporter {
namespace {

using test::coded_image;
using test::coded_pixel;

// Leading hash signs are dropped, even two of them, and exactly six hex digits must remain; the
// short three-digit form and the eight-digit form with alpha are refused. The last row is six
// bytes long but ends in a two-byte UTF-8 letter, so a check of the length alone would let it
// through.
TEST(Color, ParseHexColor) {
  struct Row {
    std::string text;
    std::optional<Rgba> want;
  };
  const Rgba orange{255, 165, 0, 255};
  for (const Row& row : std::vector<Row>{{"#FFA500", orange},
                                         {"FFA500", orange},
                                         {"##ffa500", orange},
                                         {"#FA0", std::nullopt},
                                         {"#FFA500FF", std::nullopt},
                                         {"#GGGGGG", std::nullopt},
                                         {"", std::nullopt},
                                         {"#", std::nullopt},
                                         {"FFA5\xC3\xA9", std::nullopt}}) {
    EXPECT_EQ(images::parse_hex_color(row.text), row.want) << row.text;
  }
}

TEST(Color, LightenAndCssForm) {
  // Each channel moves towards 255 by the given share and the fraction is cut off: green 165 + 90
  // * 0.5 = 210 (D2), blue 0 + 127.5 becomes 127 (7F). The result is upper case without the hash.
  EXPECT_EQ(images::lighten_hex_color("#FFA500", 0.5f), "FFD27F");
  // A text that is not six digits long comes back as it was, less its hash, while in the next case
  // a pair that is no hex number counts as zero.
  EXPECT_EQ(images::lighten_hex_color("#FA0", 0.3f), "FA0");
  EXPECT_EQ(images::lighten_hex_color("#ZZ0000", 0.0f), "000000");
  EXPECT_EQ(images::lighten_hex_color("#39a1df", 1.0f), "FFFFFF");
  EXPECT_EQ(images::lighten_hex_color("#39a1df", 0.0f), "39A1DF");
  for (const char* ok : {"#39a1df", "#FFA500"}) EXPECT_TRUE(images::is_css_hex_color(ok)) << ok;
  // Stricter than the parser: one hash and six hex digits, nothing before or after. A longer text
  // could close the style block it is written into.
  for (const char* bad : {"39a1df", "##39a1df", "#39a1d", "#39a1dg", "red", "#fff;}</style><script>", ""}) {
    EXPECT_FALSE(images::is_css_hex_color(bad)) << bad;
  }
}

// The type is taken from the file's extension, whatever its letter case, and not from the content:
// "jpegbytes" is no picture yet becomes image/jpeg. Unknown or absent extensions fall back to
// image/png. Relative paths start at the given folder and absolute ones are used as they are. A
// folder gives nothing, and neither does the empty path.
TEST(DataUri, FilesWebAddressesAndMissingFiles) {
  tesmora::test::TempDir dir;
  test::write_bytes(dir / "branding/logo.JPG", "jpegbytes");
  test::write_bytes(dir / "branding/logo.bmp", "bmp");
  test::write_bytes(dir / "branding/plain", "x");
  struct Row {
    std::string path;
    std::optional<std::string> want;
  };
  // Text beginning with "http" is handed back unread, even the bare word, so no file of that name
  // is looked up.
  for (const Row& row :
       std::vector<Row>{{"https://example.com/logo.png", "https://example.com/logo.png"},
                        {"http", "http"},
                        {"branding/logo.JPG", "data:image/jpeg;base64," + base64_encode("jpegbytes")},
                        {(dir / "branding/logo.JPG").string(), "data:image/jpeg;base64," + base64_encode("jpegbytes")},
                        {"branding/logo.bmp", "data:image/png;base64," + base64_encode("bmp")},
                        {"branding/plain", "data:image/png;base64," + base64_encode("x")},
                        {"branding/missing.png", std::nullopt},
                        {"branding", std::nullopt},
                        {"", std::nullopt}}) {
    EXPECT_EQ(image_data_uri(dir.path(), row.path), row.want) << row.path;
  }
}

// Template images are embedded only from inside the storage folder and only
// when the file really is an image.
TEST(DataUri, TemplatesMustBeImagesInsideTheStorageFolder) {
  // The second folder holds a real PNG, so a refusal of it can only come from where it lies.
  tesmora::test::TempDir dir, outside;
  const std::string png = *images::encode_png(coded_image(8, 8));
  const std::string svg = "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2\" height=\"2\"/>";
  test::write_bytes(dir / "branding/t/ok.png", png);
  test::write_bytes(dir / "branding/t/ok.svg", svg);
  // Right extension, wrong content: this file and the HTML one below exist inside the folder, so
  // only a look at their bytes can refuse them.
  test::write_bytes(dir / "branding/t/secret.png", "password=hunter2");
  test::write_bytes(dir / "branding/t/notsvg.svg", "<html><body/></html>");
  test::write_bytes(outside / "ok.png", png);
  struct Row {
    std::string path;
    std::optional<std::string> want;
  };
  // The outside file is tried both by its absolute path and by climbing out with "..". The web
  // address is refused too, unlike in image_data_uri, which passes it on.
  for (const Row& row : std::vector<Row>{{"branding/t/ok.png", "data:image/png;base64," + base64_encode(png)},
                                         {"branding/t/ok.svg", "data:image/svg+xml;base64," + base64_encode(svg)},
                                         {"branding/t/secret.png", std::nullopt},
                                         {"branding/t/notsvg.svg", std::nullopt},
                                         {(outside / "ok.png").string(), std::nullopt},
                                         {"../" + outside.path().filename().string() + "/ok.png", std::nullopt},
                                         {"https://example.com/t.png", std::nullopt}}) {
    EXPECT_EQ(template_data_uri(dir.path(), row.path), row.want) << row.path;
  }
}

// Percentages of the height become whole rows, and the two bands round differently: 12.5% of 1683
// is 210.375 and gives 210 header rows, while 4% is 67.32 and gives 68 footer rows. Any share
// above zero gives at least one row, values past 100 give the full height, and negative numbers
// and NaN give none.
TEST(TemplateBands, RowCounts) {
  struct Row {
    float header, footer;
    uint32_t header_rows, footer_rows;
  };
  // A 5% footer of 1000 rows is 51, not 50: the share is a float, and 0.05 has no exact binary
  // form, so rounding lands one row further. 25% is exact and gives 250.
  for (const Row& row : std::vector<Row>{{10, 25, 100, 250},
                                         {10, 5, 100, 51},
                                         {0, 0, 0, 0},
                                         {0.01f, 0.01f, 1, 1},
                                         {150, 150, 1000, 1000},
                                         {-5, -5, 0, 0},
                                         {std::numeric_limits<float>::quiet_NaN(), 1e30f, 0, 1000}}) {
    EXPECT_EQ(header_band_rows(1000, row.header), row.header_rows) << row.header;
    EXPECT_EQ(footer_band_rows(1000, row.footer), row.footer_rows) << row.footer;
  }
  // The built-in template: 1190 x 1683 with 12.5 and 4.
  EXPECT_EQ(header_band_rows(1683, 12.5f), 210u);
  EXPECT_EQ(footer_band_rows(1683, 4.0f), 68u);
}

TEST(TemplateBands, CutsTheTopAndBottomRows) {
  tesmora::test::TempDir dir;
  test::write_png(dir / "branding/export_preset_templates/t.png", coded_image(30, 1000));
  // The blanks around the path are deliberate; they must be trimmed before the file is looked up.
  auto bands = slice_template_bands(dir.path(), std::string("  branding/export_preset_templates/t.png "), 10, 5);
  ASSERT_TRUE(bands.header && bands.footer);
  EXPECT_EQ(bands.header->width, 30u);
  EXPECT_EQ(bands.header->height, 100u);
  EXPECT_EQ(bands.footer->height, 51u);
  // The bands carry encoded PNGs, so they are decoded again to compare pixels.
  auto header = images::decode_png(bands.header->png), footer = images::decode_png(bands.footer->png);
  ASSERT_TRUE(header && footer);
  EXPECT_EQ(header->at(3, 0), coded_pixel(3, 0));
  EXPECT_EQ(header->at(3, 99), coded_pixel(3, 99));
  // The 51 footer rows are the last of 1000, so the band's row 0 is source row 949 and its row 50
  // is source row 999.
  EXPECT_EQ(footer->at(7, 0), coded_pixel(7, 949));
  EXPECT_EQ(footer->at(7, 50), coded_pixel(7, 999));

  // 0.01% of 1000 rows is a tenth of a row and still gives one; a footer share of 0 gives no band
  // at all rather than an empty image.
  auto only_header = slice_template_bands(dir.path(), std::string("branding/export_preset_templates/t.png"), 0.01f, 0);
  ASSERT_TRUE(only_header.header);
  EXPECT_EQ(only_header.header->height, 1u);
  EXPECT_FALSE(only_header.footer);
}

// Each path must yield neither band, without an exception: no path, blank paths, a web address, a
// missing file, a file that is no PNG, and a valid PNG outside the folder reached in two ways.
TEST(TemplateBands, NothingFromMissingForeignOrBrokenTemplates) {
  tesmora::test::TempDir dir, outside;
  test::write_png(outside / "t.png", coded_image(10, 100));
  test::write_bytes(dir / "branding/broken.png", "nope");
  for (std::optional<std::string> path : std::vector<std::optional<std::string>>{
           std::nullopt, "", "   ", "https://example.com/t.png", "branding/missing.png", "branding/broken.png",
           (outside / "t.png").string(), "../" + outside.path().filename().string() + "/t.png"}) {
    EXPECT_TRUE(slice_template_bands(dir.path(), path, 10, 10).empty()) << path.value_or("(none)");
  }
}

// The encoder drops the alpha channel only where it holds nothing: the file
// decodes to the very pixels it was given, and says RGB (colour type 2) only
// for an image without a single transparent pixel.
TEST(PngEncode, DecodesToTheSamePixelsWithAlphaOnlyWhereNeeded) {
  RgbaImage opaque = coded_image(37, 23);
  // Every fourth byte from index 3 is an alpha value, as pixels are stored as R, G, B, A.
  for (size_t i = 3; i < opaque.pixels.size(); i += 4) opaque.pixels[i] = 255;
  RgbaImage one_clear = opaque;
  // The last pixel of the 37 x 23 image, so a search for transparency that stops early would miss
  // it. Its colour must survive although it is invisible.
  one_clear.set(36, 22, {10, 20, 30, 0});
  RgbaImage half_clear = opaque;
  half_clear.set(0, 0, {10, 20, 30, 128});
  struct Row {
    const char* name;
    const RgbaImage* image;
    char colour_type;
  };
  for (const Row& row : {Row{"opaque", &opaque, 2}, Row{"one clear pixel", &one_clear, 6},
                         Row{"one half-clear pixel", &half_clear, 6}}) {
    auto png = images::encode_png(*row.image);
    ASSERT_TRUE(png) << row.name;
    // The signature takes 8 bytes, the chunk's length and type 4 each, width and height 4 each and
    // the bit depth 1, which puts the colour type at 25. Type 6 is RGB with alpha.
    EXPECT_EQ((*png)[25], row.colour_type) << row.name;  // IHDR's colour type byte
    auto back = images::decode_png(*png);
    ASSERT_TRUE(back) << row.name;
    EXPECT_EQ(back->width, row.image->width);
    EXPECT_EQ(back->pixels, row.image->pixels) << row.name;
  }
}

// A file that claims more than 100 megapixels is not decoded at all.
TEST(Decode, RefusesImagesAboveTheCap) {
  std::string png = *images::encode_png(coded_image(4, 4));
  // Rewrites the size in the header, big-endian, with the width at byte 16 and the height at byte
  // 20; the pixel data stays that of the 4 x 4 image.
  auto patch_png = [&](uint32_t w, uint32_t h) {
    std::string p = png;
    for (int i = 0; i < 4; ++i) {
      p[16 + i] = static_cast<char>((w >> (24 - 8 * i)) & 0xff);
      p[20 + i] = static_cast<char>((h >> (24 - 8 * i)) & 0xff);
    }
    // The checksum covers the chunk type and its 13 data bytes, 17 from byte 12, and is stored at
    // byte 29. Left stale, it could get the file refused for a bad checksum, and the cap would go
    // untested.
    uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(p.data() + 12), 17));
    for (int i = 0; i < 4; ++i) p[29 + i] = static_cast<char>((crc >> (24 - 8 * i)) & 0xff);
    return p;
  };
  EXPECT_TRUE(images::decode_png(png));
  // 100,010,000 pixels, just above the cap; the next width, 2^31, is also one more than PNG
  // allows.
  EXPECT_FALSE(images::decode_png(patch_png(10001, 10000)));
  EXPECT_FALSE(images::decode_png(patch_png(1u << 31, 1)));

  // JPEG: encode a small one, then patch the frame header's size.
  RgbaImage src = test::solid_image(16, 16, {200, 10, 10, 255});
  tjhandle tj = tjInitCompress();
  // A null buffer of length 0 lets TurboJPEG allocate the output itself, so it must be released
  // with tjFree, after the bytes are copied out.
  unsigned char* buf = nullptr;
  unsigned long len = 0;
  ASSERT_EQ(tjCompress2(tj, src.pixels.data(), 16, 0, 16, TJPF_RGBA, &buf, &len, TJSAMP_444, 90, 0), 0);
  std::string jpeg(reinterpret_cast<char*>(buf), len);
  tjFree(buf);
  tjDestroy(tj);
  auto decoded = images::decode_jpeg(jpeg);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 16u);
  // JPEG is lossy, so the colour is only compared within 3.
  EXPECT_NEAR(decoded->at(8, 8).r, 200, 3);
  // FF C0 marks the baseline frame header. After the marker come a two-byte length and a one-byte
  // precision, so the height starts at offset 5 and the width at offset 7.
  auto sof = jpeg.find("\xff\xc0", 0, 2);
  ASSERT_NE(sof, std::string::npos);
  std::string huge = jpeg;
  huge[sof + 5] = huge[sof + 7] = static_cast<char>(0xff);  // 65535 x 65535
  huge[sof + 6] = huge[sof + 8] = static_cast<char>(0xff);
  EXPECT_FALSE(images::decode_jpeg(huge));
  EXPECT_FALSE(images::decode_image("GIF89a"));
  EXPECT_FALSE(images::decode_image(""));
}

}  // namespace
}  // namespace tesmora::exporter
