// The Outfit font carried by the program and its embedding into a DOCX
// package: key bytes, obfuscation, the rewritten parts and the entry order.

#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "exporter/docx_outfit_embed.h"
#include "exporter/memory_zip.h"
#include "util/hash.h"

namespace tesmora::exporter {
namespace {

constexpr const char* kTypes =
    "<?xml version=\"1.0\"?><Types xmlns=\"t\"><Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
constexpr const char* kFonts = "<w:fonts xmlns:w=\"w\" xmlns:r=\"r\"><w:font w:name=\"Calibri\" /></w:fonts>";
// The space before "/>" matters: the test of unchanged parts below shows a zoom element without it
// being left alone.
constexpr const char* kSettings = "<w:settings xmlns:w=\"w\"><w:zoom w:percent=\"100\" /></w:settings>";

// Writes the entries in the order given, so a test controls how the input archive is laid out.
std::string package(const std::vector<std::pair<std::string, std::string>>& entries) {
  MemoryZipWriter zip;
  for (const auto& [name, bytes] : entries) EXPECT_TRUE(zip.add(name, bytes));
  return *zip.finish();
}

// Holds the three parts that the embedding edits and two that it passes through. The names are not
// in sorted order, so the test of the entry order cannot pass on a plain copy.
std::string basic_package() {
  return package({{"word/settings.xml", kSettings},
                  {"word/fontTable.xml", kFonts},
                  {"[Content_Types].xml", kTypes},
                  {"_rels/.rels", "<Relationships/>"},
                  {"word/document.xml", "<w:document/>"}});
}

// The font key that the font table names.
std::string font_key_of(const std::string& font_table) {
  const std::string attr = "w:fontKey=\"";
  auto at = font_table.find(attr);
  if (at == std::string::npos) return {};
  // 38 characters are the 36 of a GUID with its hyphens plus the two braces.
  return font_table.substr(at + attr.size(), 38);
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // Moves on by one character, so overlapping matches count too: "aa" is found twice in "aaa".
  for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Pins the carried bytes by size and hash and compares them with the file in the source tree.
// Replacing the font means changing both values here, and the size again in the test of unchanged
// parts.
TEST(OutfitFont, TheCommittedRegularFaceIsCarried) {
  const std::string_view ttf = outfit_regular_ttf();
  EXPECT_EQ(ttf.size(), 54912u);
  EXPECT_EQ(sha256_hex(ttf), "f24945365147c9e783e91d8649959b59be6b00c9ee4ecd2f6b33afbb2dd871fe");
  std::ifstream in(std::string(TESMORA_SOURCE_DIR) + "/third_party/outfit/Outfit-Regular.ttf", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), ttf);
  // TrueType outlines, version 1.0.
  EXPECT_EQ(ttf.substr(0, 4), std::string_view("\x00\x01\x00\x00", 4));
}

TEST(OutfitFont, KeyIsAnUpperCaseGuidAndItsBytesAreTheReversedPairs) {
  const std::string key = new_font_key();
  ASSERT_EQ(key.size(), 38u);
  EXPECT_EQ(key.front(), '{');
  EXPECT_EQ(key.back(), '}');
  // Index 15 is the first digit of the third group: the brace is at 0, eight digits at 1 to 8, a
  // hyphen at 9, four digits at 10 to 13 and a hyphen at 14.
  EXPECT_EQ(key[15], '4');  // version 4
  // Only lower-case letters are searched for, so this checks the letter case and not that the
  // other characters are hex digits.
  EXPECT_EQ(key.find_first_of("abcdef"), std::string::npos) << key;
  EXPECT_NE(new_font_key(), key);

  // Digits keep their order and case; braces, hyphens and other letters are dropped.
  EXPECT_EQ(keep_hex_digits("{0A1b-xyz:9F}"), "0A1b9F");
  const auto bytes = font_key_bytes("{00112233-4455-6677-8899-AABBCCDDEEFF}");
  // The sixteen digit pairs are read from the end: the last pair, FF, becomes byte 0 and the first
  // pair, 00, becomes byte 15.
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xEE);
  EXPECT_EQ(bytes[15], 0x00);
  // Letter case does not change the key.
  EXPECT_EQ(font_key_bytes("{aabbccdd-eeff-0011-2233-445566778899}"),
            font_key_bytes("{AABBCCDD-EEFF-0011-2233-445566778899}"));
}

TEST(OutfitFont, EmbeddingAddsThePartsAndTheFontComesBackFromItsKey) {
  auto out = embed_outfit_font(basic_package());
  ASSERT_TRUE(out) << out.error();
  auto entries = read_memory_zip(*out);
  ASSERT_TRUE(entries);

  const std::string& types = entries->at("[Content_Types].xml");
  // 133 is the length of the expected tail, so the comparison also proves that the new element
  // stands directly before the closing tag. A change to the text needs a new length.
  EXPECT_EQ(types.substr(types.size() - 133),
            "  <Override PartName=\"/word/fonts/outfit.odttf\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.obfuscatedFont\"/>\n</Types>");
  const std::string& fonts = entries->at("word/fontTable.xml");
  const std::string key = font_key_of(fonts);
  // The font is added after the existing ones, as the last child. Its r:id has to match the Id in
  // the relationships part checked below, or the table would point to no font file.
  EXPECT_NE(fonts.find("<w:font w:name=\"Outfit\"><w:charset w:val=\"00\" /><w:family w:val=\"swiss\" />"
                       "<w:pitch w:val=\"variable\" /><w:embedRegular r:id=\"rId1\" w:fontKey=\"" +
                       key + "\" /></w:font></w:fonts>"),
            std::string::npos);
  EXPECT_NE(entries->at("word/settings.xml").find("<w:zoom w:percent=\"100\" /><w:embedTrueTypeFonts />"),
            std::string::npos);
  const std::string& rels = entries->at("word/_rels/fontTable.xml.rels");
  // The search below covers only part of the text; the size guards the rest. It can be fixed
  // because the key does not appear in this part.
  EXPECT_EQ(rels.size(), 294u);
  EXPECT_NE(rels.find("Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/font\" "
                      "Target=\"fonts/outfit.odttf\""),
            std::string::npos);

  const std::string& part = entries->at("word/fonts/outfit.odttf");
  const std::string_view ttf = outfit_regular_ttf();
  ASSERT_EQ(part.size(), ttf.size());
  // Only the first 32 bytes are changed by the key; the rest of the font is stored as it is.
  EXPECT_NE(part.substr(0, 32), ttf.substr(0, 32));
  EXPECT_EQ(part.substr(32), ttf.substr(32));
  EXPECT_EQ(obfuscate_font(part, font_key_bytes(key)), ttf);
}

TEST(OutfitFont, EntriesAreRewrittenInNameOrderDeflatedAndDated1980) {
  auto out = embed_outfit_font(basic_package());
  ASSERT_TRUE(out);
  zip_error_t error;
  // The 0 leaves the buffer with its owner, so out has to outlive the open archive.
  zip_source_t* src = zip_source_buffer_create(out->data(), out->size(), 0, &error);
  zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &error);
  ASSERT_NE(z, nullptr);
  std::vector<std::string> names;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st), 0);
    names.emplace_back(st.name);
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE) << st.name;
    struct tm t;
    // Zip entries store a local time without a zone, which libzip turns into a time_t; converting
    // back with localtime_r gives the stored date in any time zone.
    localtime_r(&st.mtime, &t);
    EXPECT_EQ(t.tm_year + 1900, 1980) << st.name;
    // Day 0 of the year is January 1. Together with 1980 this is the earliest date a zip entry can
    // hold.
    EXPECT_EQ(t.tm_yday, 0) << st.name;
  }
  // Closing the archive also frees src, which it took over when it was opened.
  zip_close(z);
  // Names are ordered by byte value: "[" sorts before "_" and both before lower-case letters, so
  // word/_rels comes before word/document.xml. The capital T puts fontTable.xml before fonts/.
  EXPECT_EQ(names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/_rels/fontTable.xml.rels",
                                             "word/document.xml", "word/fontTable.xml", "word/fonts/outfit.odttf",
                                             "word/settings.xml"}));
}

TEST(OutfitFont, PartsThatAlreadyHoldTheFontOrLackTheMarkersStayAsTheyAre) {
  struct Row {
    std::string name, part, must_stay;
  };
  // The first two rows already mention the font. The last two lack the exact zoom element: one has
  // no space before "/>", the other has another percentage.
  const std::vector<Row> rows = {
      {"[Content_Types].xml", "<Types><!-- outfit.odttf --></Types>", "<Types><!-- outfit.odttf --></Types>"},
      {"word/fontTable.xml", "<w:fonts><w:font w:name=\"Outfit\"/></w:fonts>",
       "<w:fonts><w:font w:name=\"Outfit\"/></w:fonts>"},
      {"word/settings.xml", "<w:settings><w:zoom w:percent=\"100\"/></w:settings>",
       "<w:settings><w:zoom w:percent=\"100\"/></w:settings>"},
      {"word/settings.xml", "<w:settings><w:zoom w:percent=\"90\" /></w:settings>",
       "<w:settings><w:zoom w:percent=\"90\" /></w:settings>"},
  };
  for (const Row& row : rows) {
    // The package holds just the row's part, so this also shows that missing parts are no error.
    auto out = embed_outfit_font(package({{row.name, row.part}}));
    ASSERT_TRUE(out) << row.name;
    auto entries = read_memory_zip(*out);
    EXPECT_EQ(entries->at(row.name), row.must_stay) << row.name;
    // The font and its relationship are written whatever the other parts hold.
    EXPECT_EQ(entries->at("word/fonts/outfit.odttf").size(), 54912u);
    EXPECT_EQ(entries->at("word/_rels/fontTable.xml.rels").size(), 294u);
    // The row's part, the font and its relationships: a part that was missing is not created.
    EXPECT_EQ(entries->size(), 3u);
  }
}

// Each embedding draws a new key, so two results for the same input are not byte-identical. This
// test sets the limits of that difference.
TEST(OutfitFont, TwoEmbeddingsDifferOnlyInTheKeyAndTheFirstFontBytes) {
  auto a = read_memory_zip(*embed_outfit_font(basic_package()));
  auto b = read_memory_zip(*embed_outfit_font(basic_package()));
  ASSERT_TRUE(a && b);
  const std::string ka = font_key_of(a->at("word/fontTable.xml")), kb = font_key_of(b->at("word/fontTable.xml"));
  EXPECT_NE(ka, kb);
  for (const auto& [name, bytes] : *a) {
    if (name == "word/fontTable.xml") {
      // The key may appear once only; the rest of the font table is not compared between the two
      // results.
      EXPECT_EQ(count(bytes, ka), 1u);
    } else if (name == "word/fonts/outfit.odttf") {
      // The first 32 bytes depend on the key and are left out; the remainder has to be equal.
      EXPECT_EQ(bytes.substr(32), b->at(name).substr(32));
    } else {
      EXPECT_EQ(bytes, b->at(name)) << name;
    }
  }
}

TEST(OutfitFont, BytesThatAreNoZipAreRefused) {
  // The inputs are empty data, a zip signature with no archive behind it, and text with no
  // signature. All three have to end in the same error text and not in a partial package.
  for (const std::string& bytes : {std::string(), std::string("PK\x03\x04 not really"), std::string(100, 'x')}) {
    auto out = embed_outfit_font(bytes);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), "read docx zip");
  }
}

}  // namespace
}  // namespace tesmora::exporter
