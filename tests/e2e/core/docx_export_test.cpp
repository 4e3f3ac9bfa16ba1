// export_project_to_docx through tesmora-cmd: the written package read back,
// opened by python-docx, converted by LibreOffice (which must find the
// embedded font) and its font part un-obfuscated.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include <pugixml.hpp>

#include "exporter/memory_zip.h"
#include "seeded_guides.h"

namespace tesmora::e2e {
namespace {

namespace fs = std::filesystem;

// Exports a seeded guide with the command-line program and judges the result from outside: by the
// records of the run, by the parts inside the zip and by what other programs make of the file. The
// fixture has the guide, logo setting, band template and target folder in place before a test
// sends its first call. Questions of layout and font use go to the PDF that LibreOffice makes,
// since the XML alone cannot answer them.
const std::string kGuide = "6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b";

class DocxExport : public ::testing::Test {
 protected:
  void SetUp() override {
    // An information step between two clicks gives both a numbered card and one marked "i". The
    // first step alone has an address and a description, which the link and italic checks rely on.
    seed_guide(env, kGuide, "Pay invoices",
               {{"click", "Open https://example.com", 1280, 720, "Check the total"},
                {"information", "Read this", 0, 0, std::nullopt},
                {"click", "Click Save", 800, 600, std::nullopt}},
               "See the manual");
    write_png(env.storage_dir() / "branding/logo.png", RgbaImage(80, 40, 200));
    // The setting holds the logo's path relative to the storage folder, where the picture was just
    // written.
    write_setting(env, "custom_logo_url", "branding/logo.png");
    template_path = write_band_template(env);
    // The export does not make this folder itself; a target below an absent one ends in "Failed to
    // write DOCX".
    fs::create_directories(out());
  }

  fs::path out() const { return env.root() / "out"; }

  CmdEnv env;
  std::string template_path;
};

std::string attr(const pugi::xml_document& doc, const char* xpath, const char* name) {
  // Takes the first match. In pugixml a missing node or attribute reads as "", so a lost element
  // shows up as a failed comparison, not a crash.
  return doc.select_node(xpath).node().attribute(name).value();
}

TEST_F(DocxExport, WritesAPackageThatWordReadersAndLibreOfficeOpenWithItsFont) {
  const fs::path target = out() / "guide.docx";
  auto r = env.run({call(1, "export_project_to_docx",
                         {{"id", kGuide},
                          {"targetPath", target.string()},
                          {"brandingPreset", band_preset(template_path)},
                          {"libraryId", "local"}})});
  EXPECT_EQ(r.ok(1), nullptr);
  EXPECT_NE(r.stderr_text.find("Exporting DOCX with custom logo: branding/logo.png\n"), std::string::npos);
  // Three steps report 1/3 and 2/3, and the last one 0.99 where 3/3 would stand.
  EXPECT_EQ(event_payloads(r, "export_progress"), (std::vector<float>{1.0f / 3, 2.0f / 3, 0.99f}));

  auto entries = exporter::read_memory_zip(read_file(target));
  ASSERT_TRUE(entries) << entries.error();
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(entries->at("word/document.xml").c_str()));
  // Page margins are in twentieths of a point: 2498 is 124.9 pt.
  EXPECT_EQ(attr(doc, "//w:sectPr/w:pgMar", "w:top"), "2498");
  EXPECT_EQ(attr(doc, "//w:sectPr/w:pgMar", "w:bottom"), "1889");
  // The path takes direct children of the body, so tables nested in the cards are not counted: one
  // title card and three steps make 4.
  EXPECT_EQ(doc.select_nodes("/w:document/w:body/w:tbl").size(), 4u);
  EXPECT_EQ(attr(doc, "/w:document/w:body/w:tbl[2]//w:tc[1]/w:tcPr/w:shd", "w:fill"), "39A1DF");
  EXPECT_EQ(attr(doc, "//w:hyperlink/w:r/w:rPr/w:color", "w:val"), "0563C1");

  // An independent reader of the format.
  const std::string script = R"PY(
import sys, docx
d = docx.Document(sys.argv[1])
s = d.sections[0]
print(s.top_margin, s.bottom_margin, s.left_margin, s.right_margin, s.header_distance, s.footer_distance)
print(len(d.tables))
card = d.tables[0]
title = card.cell(1, 0).paragraphs[0].runs[0]
print(title.text, title.font.name, title.font.size.pt, title.font.bold, title.font.color.rgb)
inner = d.tables[1].cell(0, 0).tables[0]
text = inner.cell(0, 1).paragraphs[0].runs[0]
print(inner.cell(0, 0).text, text.text.strip(), text.font.color.rgb, text.font.bold)
desc = inner.cell(0, 1).paragraphs[1].runs[0]
print(desc.text, desc.font.italic, desc.font.size.pt)
print(d.tables[2].cell(0, 0).tables[0].cell(0, 0).text)
)PY";
  std::string printed;
  ASSERT_EQ(run_program({"/usr/bin/python3", "-c", script, target.string()}, &printed), 0) << printed;
  // python-docx prints lengths in EMU, 635 to a twentieth of a point, so the top margin reads 2498
  // * 635 = 1586230. The first step's run is just "Open" because the address after it sits in a
  // hyperlink of its own.
  EXPECT_EQ(printed, std::to_string(2498 * 635) + " " + std::to_string(1889 * 635) + " " + std::to_string(1701 * 635) +
                         " " + std::to_string(1701 * 635) + " " + std::to_string(360 * 635) + " " +
                         std::to_string(792 * 635) +
                         "\n4\n"
                         "Pay invoices Outfit 28.0 True 111827\n"
                         "1 Open 111827 True\n"
                         "Check the total True 9.0\n"
                         "i\n");

  // The font part gives back the committed font with the key the font table names.
  pugi::xml_document fonts;
  ASSERT_TRUE(fonts.load_string(entries->at("word/fontTable.xml").c_str()));
  std::string key = attr(fonts, "//w:font[@w:name='Outfit']/w:embedRegular", "w:fontKey");
  std::string hex;
  // Dropping the braces and dashes of the GUID leaves 16 pairs of hex digits.
  for (char c : key) {
    if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
  }
  ASSERT_EQ(hex.size(), 32u) << key;
  // Upper-casing leaves digits, braces and dashes alone, so equality means the key has no
  // lower-case letter.
  EXPECT_EQ(key, [&] {
    std::string up = key;
    for (char& c : up) c = static_cast<char>(std::toupper(c));
    return up;
  }());
  std::string font = entries->at("word/fonts/outfit.odttf");
  // The 16-byte key covers the first 32 bytes twice, and XOR with the same byte undoes itself.
  // Byte 0 takes pair 15 (digits 30 and 31); byte 17 takes pair 14, as 17 % 16 is 1.
  for (size_t i = 0; i < 32; ++i) {
    const size_t pair = 15 - i % 16;  // key byte i is the GUID's pair 15 - i
    font[i] = static_cast<char>(font[i] ^ std::stoi(hex.substr(2 * pair, 2), nullptr, 16));
  }
  // Comparing the whole file also shows that the bytes after the first 32 are stored unchanged.
  EXPECT_EQ(font, read_file(fs::path(TESMORA_SOURCE_DIR) / "third_party/outfit/Outfit-Regular.ttf"));

  // LibreOffice on a machine without Outfit uses the embedded copy.
  std::string families;
  ASSERT_EQ(run_program({"fc-list", ":", "family"}, &families), 0);
  ASSERT_EQ(families.find("Outfit"), std::string::npos) << "Outfit is installed here; the check proves nothing";
  const fs::path converted = env.root() / "converted";
  std::string log;
  // A profile below the test's own root keeps the conversion apart from the user's LibreOffice
  // settings and from an instance already running.
  ASSERT_EQ(run_program({"soffice", "-env:UserInstallation=file://" + (env.root() / "lo-profile").string(),
                         "--headless", "--convert-to", "pdf", "--outdir", converted.string(), target.string()},
                        &log),
            0)
      << log;
  ASSERT_TRUE(fs::exists(converted / "guide.pdf")) << log;
  std::string pdf_fonts;
  ASSERT_EQ(run_program({"pdffonts", (converted / "guide.pdf").string()}, &pdf_fonts), 0);
  // A subset font is listed with a prefix before its name, hence the search for a part of the
  // text.
  EXPECT_NE(pdf_fonts.find("Outfit"), std::string::npos) << pdf_fonts;
}

// The number of times `needle` occurs in `text`.
size_t count_of(const std::string& text, const std::string& needle) {
  size_t n = 0;
  // Moving on by one character counts overlapping matches too: "aa" occurs twice in "aaa".
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// A step's text and its screenshot on one page: LibreOffice's PDF of a long
// export has, on every page, as many step pictures as step texts.
TEST_F(DocxExport, EveryStepStaysOnOnePageWithItsScreenshot) {
  // SetUp has already seeded kGuide, so the long guide needs an id of its own.
  const std::string id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  std::vector<SeedStep> steps;
  // Steps 1, 4, 7, 10 and 13 get a description, so card heights differ and page breaks fall at
  // uneven places.
  for (int i = 0; i < 14; ++i) {
    steps.push_back(
        {"click", "Press button " + std::to_string(i + 1) + " now", 1280, 720,
         i % 3 == 0 ? std::optional<std::string>("A longer description of what the button does.") : std::nullopt});
  }
  seed_guide(env, id, "Long guide", steps);
  const fs::path target = out() / "long.docx";
  auto r = env.run({call(1, "export_project_to_docx", {{"id", id}, {"targetPath", target.string()}})});
  ASSERT_EQ(r.ok(1), nullptr);

  const fs::path converted = env.root() / "converted";
  std::string log;
  ASSERT_EQ(run_program({"soffice", "-env:UserInstallation=file://" + (env.root() / "lo-profile").string(),
                         "--headless", "--convert-to", "pdf", "--outdir", converted.string(), target.string()},
                        &log),
            0)
      << log;
  const std::string pdf = (converted / "long.pdf").string();
  std::string info;
  ASSERT_EQ(run_program({"pdfinfo", pdf}, &info), 0);
  const int pages = std::stoi(info.substr(info.find("Pages:") + 6));
  // With few pages hardly any step would meet a page break, and the comparison below would show
  // little.
  ASSERT_GE(pages, 4) << info;
  size_t texts_seen = 0;
  for (int page = 1; page <= pages; ++page) {
    const std::string p = std::to_string(page);
    std::string text, images;
    ASSERT_EQ(run_program({"pdftotext", "-f", p, "-l", p, pdf, "-"}, &text), 0);
    ASSERT_EQ(run_program({"pdfimages", "-list", "-f", p, "-l", p, pdf}, &images), 0);
    // One line per picture: page, number, type, width, ...; the step
    // frames are the pictures of the frame's width (the bands are wider).
    size_t pictures = 0;
    std::istringstream lines(images);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::string page_no, number, type, width;
      fields >> page_no >> number >> type >> width;
      // The type test also passes over the two heading lines of the list and the soft-mask rows.
      if (type == "image" && width == "1014") ++pictures;
    }
    const size_t texts = count_of(text, "Press button ");
    texts_seen += texts;
    EXPECT_EQ(pictures, texts) << "page " << page << ":\n" << text << images;
  }
  // Pages without texts and pictures would agree as well; the total shows that no step was lost or
  // printed twice.
  EXPECT_EQ(texts_seen, steps.size());
}

TEST_F(DocxExport, RefusalsAndAFolderThatDoesNotExist) {
  const std::string missing = (out() / "absent" / "g.docx").string();
  struct Row {
    Json args;
    std::string error;
  };
  // The rows also fix the order of the checks: the first has a bad id and an empty path and is
  // refused for the id. "Local" fails because library ids are case-sensitive, and a numeric
  // exportLocale is no refusal, as that call gets as far as writing.
  const std::vector<Row> rows = {
      {{{"id", "nope"}, {"targetPath", ""}}, "Invalid identifier format."},
      {{{"id", kGuide}, {"targetPath", "  "}}, "Path cannot be empty."},
      {{{"id", "0f8fad5b-d9cb-469f-a165-70867728950e"}, {"targetPath", missing}}, "Project not found"},
      {{{"id", kGuide}, {"targetPath", missing}, {"libraryId", "Local"}}, "Library pool not found for ID: Local"},
      {{{"id", kGuide}, {"targetPath", missing}}, "Failed to write DOCX at " + missing},
      {{{"id", kGuide}, {"targetPath", missing}, {"exportLocale", 5}}, "Failed to write DOCX at " + missing},
  };
  std::vector<std::string> lines;
  // The row's index is the call id, which ties every answer to its row.
  for (size_t i = 0; i < rows.size(); ++i)
    lines.push_back(call(static_cast<int>(i), "export_project_to_docx", rows[i].args));
  auto r = env.run(lines);
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(r.error(static_cast<int>(i)), rows[i].error) << i;
  EXPECT_FALSE(fs::exists(out() / "absent"));
}

}  // namespace
}  // namespace tesmora::e2e
