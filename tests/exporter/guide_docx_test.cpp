// The DOCX writer on guides in a temporary storage folder, read back from the
// written package: page setup, header and footer bands, the title card, the
// step boxes, pictures, colours and progress.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "docx_reader.h"
#include "exporter/docx/guide_docx.h"
#include "guide_fixture.h"
#include "images/decode.h"

namespace tesmora::exporter::test {
namespace {

namespace fs = std::filesystem;

// GoogleTest makes a new fixture for each test, so the guide and the recorded events start fresh
// every time. A test first edits the guide, then takes input() and adjusts its options, and then
// calls write(), which exports and reads the package back.
class DocxWriter : public ::testing::Test {
 protected:
  DocxExportInput input() {
    DocxExportInput in{.source = g.source, .output_path = g.dir / "out.docx"};
    // The callback captures the fixture and records name and payload as one string. The lock keeps
    // the vector whole if reports come from more than one thread; the tests read it without the
    // lock, after the writer has returned.
    in.send_event = [this](std::string_view event, const nlohmann::ordered_json& payload) {
      std::lock_guard lock(mutex);
      events.push_back(std::string(event) + " " + payload.dump());
    };
    return in;
  }

  DocxFile write(const DocxExportInput& in) {
    // The error is only read when the check fails, as the streamed part is not evaluated
    // otherwise. ASSERT_TRUE cannot be used in a function that returns a value, so after a failure
    // the file is still opened.
    auto status = write_guide_docx(in);
    EXPECT_TRUE(status) << status.error();
    return DocxFile::open(in.output_path);
  }

  void install_builtin_template() {
    // copy_file does not create folders, so they have to exist first; it also throws if the target
    // is already there, so call this once per test.
    fs::create_directories(g.dir / "branding/export_preset_templates");
    fs::copy_file(fs::path(TESMORA_SOURCE_DIR) / "data/branding/Tesmora.png",
                  g.dir / "branding/export_preset_templates/Tesmora.png");
  }

  GuideFixture g;
  std::mutex mutex;
  std::vector<std::string> events;
};

// The returned node is only a handle into the parsed document. The caller passes in the owning
// pointer and must keep it for as long as it uses the node.
pugi::xml_node page_margins(const DocxFile& f, std::shared_ptr<pugi::xml_document>& doc) {
  doc = f.xml("word/document.xml");
  return doc->select_node("/w:document/w:body/w:sectPr/w:pgMar").node();
}

TEST_F(DocxWriter, StepBoxesWithNumbersColoursTintsAndPictures) {
  g.source.project.title = "Pay\ninvoices";
  // Only this step is given picture dimensions, and only its box is expected to hold a drawing.
  // The returned reference is used at once, and the next line goes through steps.back() before
  // another step is added.
  g.add_step("click", "Open https://example.com now", 1920, 1080).click_x = 100;
  g.source.steps.back().click_y = 100;
  g.add_step("Information", "Read this").description = "Mind the total";
  g.add_step("type", "Type the amount");
  DocxExportInput in = input();
  in.step_number_color = "#39a1df";
  in.title_accent_color = "##10b981";
  in.step_number_text_color = "#fff";  // not six digits: the slot's default
  const DocxFile f = write(in);

  auto doc = f.xml("word/document.xml");
  pugi::xml_node body = doc->select_node("/w:document/w:body").node();
  std::vector<std::string> kinds;
  for (pugi::xml_node n : body.children()) kinds.emplace_back(n.name());
  // The card and the three boxes are each followed by a paragraph. Word joins tables that directly
  // follow one another, so these paragraphs keep them apart.
  EXPECT_EQ(kinds,
            (std::vector<std::string>{"w:tbl", "w:p", "w:tbl", "w:p", "w:tbl", "w:p", "w:tbl", "w:p", "w:sectPr"}));
  for (pugi::xml_node p : body.children("w:p")) EXPECT_TRUE(p.first_child().empty()) << "empty paragraphs only";

  // The title card: one column of 9000, the accent on top, the title in one paragraph with a break.
  pugi::xml_node card = body.child("w:tbl");
  // Widths in dxa are twentieths of a point, so 9000 is 450 pt. pugixml answers a path that finds
  // nothing with an empty node, so a missing element shows up as "" in the comparison and not as a
  // crash.
  EXPECT_EQ(val(card.select_node("w:tblPr/w:tblW").node(), "w:w"), "9000");
  EXPECT_EQ(val(card.select_node("w:tblPr/w:tblW").node(), "w:type"), "dxa");
  EXPECT_EQ(val(card.select_node("w:tblGrid/w:gridCol").node(), "w:w"), "9000");
  pugi::xml_node top = card.select_node("w:tblPr/w:tblBorders/w:top").node();
  EXPECT_EQ(val(top), "single");
  EXPECT_EQ(val(top, "w:sz"), "12");
  EXPECT_EQ(val(top, "w:color"), "10B981");
  EXPECT_EQ(val(card.select_node("w:tblPr/w:tblBorders/w:insideV").node(), "w:color"), "E5E7EB");
  pugi::xml_node title = card.select_node("w:tr/w:tc/w:p").node();
  EXPECT_EQ(val(title.select_node("w:pPr/w:jc").node()), "center");
  EXPECT_EQ(text_of(title), "Pay\ninvoices");
  pugi::xml_node title_style = title.select_node("w:r/w:rPr").node();
  EXPECT_EQ(val(title_style.child("w:rFonts"), "w:ascii"), "Outfit");
  EXPECT_EQ(val(title_style.child("w:rFonts"), "w:hAnsi"), "Outfit");
  EXPECT_EQ(val(title_style.child("w:sz")), "56");
  EXPECT_FALSE(title_style.child("w:b").empty());
  EXPECT_EQ(val(title_style.child("w:color")), "111827");
  EXPECT_TRUE(card.select_node("w:tr/w:tc/w:tcPr").node().empty()) << "title cells have no width or borders";

  // An empty content_fill is met both by a cell without shading and by shading without a fill,
  // since both read as "".
  struct Box {
    std::string number, number_fill, bottom, text_color, content_fill, top_color, top_size;
    bool image;
  };
  // The information step shows "i" and uses up no number, so the third step is "2". Its tints
  // equal the number colour mixed into white at 20 % and 5 % with fractions dropped: for red 0x39
  // = 57, 255 - 198 * 0.2 = 215.4 gives D7, and 255 - 198 * 0.05 = 245.1 gives F5.
  const std::vector<Box> boxes = {
      {"1", "39A1DF", "E5E7EB", "111827", "", "10B981", "12", true},
      {"i", "39A1DF", "D7ECF8", "39A1DF", "F5FAFD", "BFDBFE", "8", false},
      {"2", "39A1DF", "E5E7EB", "111827", "", "10B981", "12", false},
  };
  // The path matches direct children of the body only, so the tables nested in the boxes are not
  // counted. Index 0 is the title card, which is why box i is tables[i + 1].
  auto tables = body.select_nodes("w:tbl");
  ASSERT_EQ(tables.size(), 4u);
  for (size_t i = 0; i < boxes.size(); ++i) {
    const Box& want = boxes[i];
    pugi::xml_node box = tables[i + 1].node();
    EXPECT_EQ(val(box.select_node("w:tblPr/w:tblBorders/w:top").node(), "w:color"), want.top_color) << i;
    EXPECT_EQ(val(box.select_node("w:tblPr/w:tblBorders/w:top").node(), "w:sz"), want.top_size) << i;
    pugi::xml_node outer = box.select_node("w:tr/w:tc").node();
    EXPECT_EQ(val(outer.select_node("w:tcPr/w:tcW").node(), "w:w"), "9000");
    pugi::xml_node inner = outer.child("w:tbl");
    // The nested table only lays out the number and the text side by side; with its own borders
    // off, the frame comes from the outer table and the bottom line from the cells.
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
      EXPECT_EQ(val(inner.select_node((std::string("w:tblPr/w:tblBorders/w:") + side).c_str()).node()), "nil");
    }
    // The two columns, 720 and 8280, add up to the outer cell's 9000.
    EXPECT_EQ(val(inner.select_node("w:tblGrid/w:gridCol[1]").node(), "w:w"), "720");
    EXPECT_EQ(val(inner.select_node("w:tblGrid/w:gridCol[2]").node(), "w:w"), "8280");
    pugi::xml_node number = inner.select_node("w:tr/w:tc[1]").node();
    pugi::xml_node content = inner.select_node("w:tr/w:tc[2]").node();
    EXPECT_EQ(val(number.select_node("w:tcPr/w:tcW").node(), "w:w"), "720");
    EXPECT_EQ(val(number.select_node("w:tcPr/w:shd").node(), "w:fill"), want.number_fill) << i;
    EXPECT_EQ(val(number.select_node("w:tcPr/w:shd").node()), "clear");
    EXPECT_EQ(val(number.select_node("w:tcPr/w:shd").node(), "w:color"), "auto");
    EXPECT_EQ(val(number.select_node("w:tcPr/w:tcBorders/w:bottom").node(), "w:color"), want.bottom) << i;
    EXPECT_EQ(val(content.select_node("w:tcPr/w:tcBorders/w:bottom").node(), "w:color"), want.bottom) << i;
    EXPECT_EQ(text_of(number), want.number);
    EXPECT_EQ(val(number.select_node(".//w:rPr/w:color").node()), "FFFFFF") << "default text colour";
    EXPECT_EQ(val(number.select_node(".//w:rPr/w:sz").node()), "18");
    EXPECT_EQ(val(content.select_node("w:tcPr/w:tcW").node(), "w:w"), "8280");
    EXPECT_EQ(val(content.select_node("w:tcPr/w:shd").node(), "w:fill"), want.content_fill) << i;
    EXPECT_EQ(val(content.select_node("w:p[1]//w:rPr/w:color").node()), want.text_color) << i;
    EXPECT_EQ(val(content.select_node("w:p[1]//w:rPr/w:sz").node()), "22");

    // child() looks at direct children only, so this is the paragraph after the nested table and
    // not one inside it. It is there for every box and stays without a drawing when the step has
    // no picture.
    pugi::xml_node image = outer.child("w:p");
    ASSERT_FALSE(image.empty()) << "a cell ends with a paragraph";
    EXPECT_EQ(!image.select_node(".//w:drawing").node().empty(), want.image) << i;
  }

  // The link in the first step's text, and the picture's size and paragraph.
  pugi::xml_node first = tables[1].node().select_node("w:tr/w:tc/w:tbl/w:tr/w:tc[2]/w:p").node();
  EXPECT_EQ(text_of(first), "Open https://example.com now");
  pugi::xml_node link = first.child("w:hyperlink");
  EXPECT_EQ(val(link.select_node("w:r/w:rPr/w:color").node()), "0563C1");
  EXPECT_EQ(val(link.select_node("w:r/w:rPr/w:u").node()), "single");
  // A hyperlink in the document holds only a relationship id; the address is in the rels part.
  // TargetMode External marks it as an address and not the name of a part in the package.
  auto rels = f.xml("word/_rels/document.xml.rels");
  pugi::xml_node rel = rels->select_node(("//Relationship[@Id='" + val(link, "r:id") + "']").c_str()).node();
  EXPECT_EQ(val(rel, "Target"), "https://example.com");
  EXPECT_EQ(val(rel, "TargetMode"), "External");

  pugi::xml_node picture_p = tables[1].node().select_node("w:tr/w:tc/w:p").node();
  EXPECT_EQ(val(picture_p.select_node("w:pPr/w:jc").node()), "center");
  EXPECT_EQ(val(picture_p.select_node("w:pPr/w:spacing").node(), "w:before"), "80");
  EXPECT_EQ(val(picture_p.select_node("w:pPr/w:spacing").node(), "w:lineRule"), "auto");
  EXPECT_FALSE(picture_p.select_node("w:pPr/w:keepLines").node().empty());
  EXPECT_EQ(val(picture_p.select_node("w:r/w:rPr/w:rFonts").node(), "w:ascii"), "Outfit");
  // At 9525 EMU per pixel this is 507 by 281 pixels. The stored PNG checked below has twice that
  // in each direction, 1014 by 562.
  pugi::xml_node extent = picture_p.select_node(".//wp:inline/wp:extent").node();
  EXPECT_EQ(val(extent, "cx"), "4829175");
  EXPECT_EQ(val(extent, "cy"), "2676525");
  // The picture is reached in three steps: the blip's id, the relationship with that id, and its
  // target, which is relative to the word folder.
  const std::string blip = val(picture_p.select_node(".//a:blip").node(), "r:embed");
  const std::string media = val(rels->select_node(("//Relationship[@Id='" + blip + "']").c_str()).node(), "Target");
  auto png = images::decode_png(f.entries.at("word/" + media));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 1014u);
  EXPECT_EQ(png->height, 562u);

  // The information step's description.
  pugi::xml_node desc = tables[2].node().select_node("w:tr/w:tc/w:tbl/w:tr/w:tc[2]/w:p[2]").node();
  EXPECT_EQ(text_of(desc), "Mind the total");
  EXPECT_EQ(val(desc.select_node("w:pPr/w:spacing").node(), "w:before"), "40");
  EXPECT_EQ(val(desc.select_node("w:pPr/w:spacing").node(), "w:line"), "276");
  EXPECT_FALSE(desc.select_node("w:r/w:rPr/w:i").node().empty());
  EXPECT_EQ(val(desc.select_node("w:r/w:rPr/w:sz").node()), "18");

  // Three steps give 1/3, 2/3 and then 0.99, as a single export does not report 1.0 itself.
  EXPECT_EQ(events, (std::vector<std::string>{"export_progress 0.33333334", "export_progress 0.6666667",
                                              "export_progress 0.99"}));
}

// The guide is written twice from the same input, first without and then with a template, so each
// set of margins belongs to the same content. The first result is read in its own block because
// the second write goes to the same path.
TEST_F(DocxWriter, PageSetupWithoutTemplateAndWithTheBuiltInOne) {
  DocxExportInput in = input();
  {
    const DocxFile f = write(in);
    std::shared_ptr<pugi::xml_document> doc;
    pugi::xml_node m = page_margins(f, doc);
    EXPECT_EQ(val(m, "w:top"), "1985");
    EXPECT_EQ(val(m, "w:bottom"), "1701");
    EXPECT_EQ(val(m, "w:left"), "1701");
    EXPECT_EQ(val(m, "w:right"), "1701");
    EXPECT_EQ(val(m, "w:header"), "851");
    EXPECT_EQ(val(m, "w:footer"), "992");
    EXPECT_EQ(val(m, "w:gutter"), "0");
    pugi::xml_node size = doc->select_node("//w:sectPr/w:pgSz").node();
    // 11906 by 16838 twips is A4, 210 by 297 mm.
    EXPECT_EQ(val(size, "w:w"), "11906");
    EXPECT_EQ(val(size, "w:h"), "16838");
    EXPECT_TRUE(doc->select_node("//w:sectPr/w:headerReference").node().empty());
    EXPECT_FALSE(f.has("word/header1.xml"));
    auto footer = f.xml("word/footer1.xml");
    auto paragraphs = footer->select_nodes("/w:ftr/w:p");
    ASSERT_EQ(paragraphs.size(), 1u);
    pugi::xml_node line = paragraphs[0].node();
    EXPECT_EQ(val(line.select_node("w:pPr/w:jc").node()), "center");
    EXPECT_EQ(val(line.select_node("w:pPr/w:spacing").node(), "w:before"), "0");
    EXPECT_EQ(val(line.select_node("w:pPr/w:spacing").node(), "w:lineRule"), "auto");
    EXPECT_TRUE(line.select_node("w:pPr/w:spacing/@w:line").attribute().empty());
    EXPECT_EQ(val(line.select_node("w:r/w:rPr/w:sz").node()), "16");
    EXPECT_EQ(val(line.select_node("w:r/w:rPr/w:color").node()), "9CA3AF");
    EXPECT_TRUE(
        std::regex_match(text_of(line), std::regex("Generated by Tesmora on \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d")))
        << text_of(line);
  }
  install_builtin_template();
  // The path is relative to the guide's storage folder, where the template has just been
  // installed.
  in.template_path = "branding/export_preset_templates/Tesmora.png";
  in.header_height = 12.5f;
  in.footer_height = 4.0f;
  const DocxFile f = write(in);
  std::shared_ptr<pugi::xml_document> doc;
  pugi::xml_node m = page_margins(f, doc);
  // The header band starts 360 twips from the top and is 2102 high, so it ends at 2462, just above
  // the body at 2498. At the bottom, 792 + 681 + 120 = 1593 leaves 296 of the 1889 for the
  // footer's second paragraph.
  EXPECT_EQ(val(m, "w:top"), "2498");
  EXPECT_EQ(val(m, "w:bottom"), "1889");
  EXPECT_EQ(val(m, "w:header"), "360");
  EXPECT_EQ(val(m, "w:footer"), "792");

  struct Band {
    const char* part;
    const char* root;
    std::string line, after, cy;
  };
  // An anchored picture without wrapping takes up no room in the text, so an exact line height the
  // size of the band reserves it. The empty "after" of the header means that the attribute is
  // absent.
  for (const Band& band : {Band{"word/header1.xml", "/w:hdr/w:p", "2102", "", "1334172"},
                           Band{"word/footer1.xml", "/w:ftr/w:p[1]", "681", "120", "432018"}}) {
    auto part = f.xml(band.part);
    pugi::xml_node p = part->select_node(band.root).node();
    EXPECT_EQ(val(p.select_node("w:pPr/w:jc").node()), "left") << band.part;
    pugi::xml_node spacing = p.select_node("w:pPr/w:spacing").node();
    EXPECT_EQ(val(spacing, "w:line"), band.line) << band.part;
    EXPECT_EQ(val(spacing, "w:lineRule"), "exact");
    EXPECT_EQ(val(spacing, "w:after"), band.after);
    EXPECT_TRUE(spacing.attribute("w:before").empty());
    pugi::xml_node anchor = p.select_node("w:r/w:drawing/wp:anchor").node();
    ASSERT_FALSE(anchor.empty()) << band.part;
    EXPECT_EQ(val(anchor, "relativeHeight"), "190500");
    EXPECT_EQ(val(anchor, "behindDoc"), "0");
    EXPECT_EQ(val(anchor, "allowOverlap"), "0");
    EXPECT_EQ(val(anchor, "layoutInCell"), "0");
    // Measured from the page and not from the margin, offset 0 puts the band at the paper's left
    // edge.
    EXPECT_EQ(val(anchor.child("wp:positionH"), "relativeFrom"), "page");
    EXPECT_EQ(std::string(anchor.child("wp:positionH").child("wp:posOffset").text().get()), "0");
    EXPECT_EQ(val(anchor.child("wp:positionV"), "relativeFrom"), "paragraph");
    EXPECT_EQ(std::string(anchor.child("wp:positionV").child("wp:align").text().get()), "top");
    EXPECT_FALSE(anchor.child("wp:wrapNone").empty());
    // This is the full page width: 11906 twips at 635 EMU each.
    EXPECT_EQ(val(anchor.child("wp:extent"), "cx"), "7560310");
    EXPECT_EQ(val(anchor.child("wp:extent"), "cy"), band.cy);
  }
  // With a template the footer has the band's paragraph and one more; without one it had a single
  // paragraph.
  EXPECT_EQ(f.xml("word/footer1.xml")->select_nodes("/w:ftr/w:p").size(), 2u);
}

TEST_F(DocxWriter, BandSizesAndColoursAsTheDocumentWritesThem) {
  // The height keeps the band's proportions at full page width: 7560310 * 210 / 1190 = 1334172
  // EMU, rounded to the nearest. Twips are rounded up, 1334172 / 635 = 2101.06 giving 2102, so the
  // line is not lower than the picture.
  EXPECT_EQ(band_size(1190, 210).emu, 1334172u);
  EXPECT_EQ(band_size(1190, 210).twips, 2102u);
  EXPECT_EQ(band_size(1190, 68).twips, 681u);
  EXPECT_EQ(band_size(100000, 1).emu, 76u);
  EXPECT_EQ(band_size(4000000000u, 1).emu, 1u);  // never below 1

  struct Row {
    std::string color, want;
  };
  // After the leading # signs are removed, exactly six hex digits must remain; they are written in
  // capitals. Anything else gives the default, which passes through the same clean-up. The short
  // form #FA0 is not expanded.
  for (const Row& r : std::vector<Row>{{"#39a1df", "39A1DF"},
                                       {"##10b981", "10B981"},
                                       {"ffa500", "FFA500"},
                                       {"#FA0", "39A1DF"},
                                       {"", "39A1DF"},
                                       {"#GGGGGG", "39A1DF"},
                                       {"#12345678", "39A1DF"},
                                       {"red", "39A1DF"}}) {
    EXPECT_EQ(docx_color(r.color, "#39a1df"), r.want) << r.color;
  }
}

TEST_F(DocxWriter, LogoRowOnlyForAReadableImageFile) {
  write_png(g.dir / "branding/logo.png", solid_image(40, 20, {255, 0, 0, 255}));
  write_bytes(g.dir / "branding/logo.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
  write_bytes(g.dir / "branding/text.png", "not an image");
  // This is a readable PNG in the storage folder but outside branding, so its row shows that the
  // place counts as well as the content. An absolute path into branding is accepted.
  write_png(g.dir / "elsewhere.png", solid_image(40, 20, {255, 0, 0, 255}));
  struct Row {
    std::optional<std::string> logo;
    bool row;
  };
  const std::vector<Row> rows = {
      {"branding/logo.png", true},
      {(g.dir / "branding/logo.png").string(), true},
      {"https://example.com/logo.png", false},
      {"branding/logo.svg", false},
      {"branding/missing.png", false},
      {"branding/text.png", false},
      {(g.dir / "elsewhere.png").string(), false},
      {"", false},
      {std::nullopt, false},
  };
  for (const Row& row : rows) {
    DocxExportInput in = input();
    in.custom_logo_url = row.logo;
    const DocxFile f = write(in);
    auto doc = f.xml("word/document.xml");
    pugi::xml_node card = doc->select_node("/w:document/w:body/w:tbl").node();
    const auto first_row = card.select_node("w:tr[1]").node();
    pugi::xml_node inline_pic = first_row.select_node(".//wp:inline").node();
    EXPECT_EQ(!inline_pic.empty(), row.row) << row.logo.value_or("none");
    if (!row.row) continue;
    // The logo adds a row of its own above the title; without it the title is the first row.
    EXPECT_EQ(card.select_nodes("w:tr").size(), 2u);
    // The 40 by 20 image is scaled up to 120 pixels wide with its proportions kept, so it is 60
    // high: 60 * 9525 = 571500.
    EXPECT_EQ(val(inline_pic.child("wp:extent"), "cx"), std::to_string(120 * 9525));
    EXPECT_EQ(val(inline_pic.child("wp:extent"), "cy"), "571500");
    EXPECT_TRUE(first_row.select_node(".//w:r/w:rPr").node().empty()) << "the logo run has no font";
    // The logo file goes in unchanged.
    EXPECT_EQ(f.entries.at("word/media/image1.png"), *read_bytes(g.dir / "branding/logo.png"));
  }
}

TEST_F(DocxWriter, EmptyGuideAndEmptyDescription) {
  // An empty description is not the same as none: the card still gets a second row, whose
  // paragraph holds one run.
  g.source.project.description = "";
  const DocxFile f = write(input());
  auto doc = f.xml("word/document.xml");
  EXPECT_EQ(doc->select_nodes("/w:document/w:body/*").size(), 3u);  // card, paragraph, section
  auto rows = doc->select_nodes("/w:document/w:body/w:tbl/w:tr");
  ASSERT_EQ(rows.size(), 2u);
  pugi::xml_node description = rows[1].node().select_node("w:tc/w:p").node();
  EXPECT_EQ(val(description.select_node("w:pPr/w:spacing").node(), "w:line"), "360");
  EXPECT_EQ(description.select_nodes("w:r").size(), 1u);
  EXPECT_EQ(val(description.select_node("w:r/w:rPr/w:color").node()), "4B5563");
  // A guide without steps still sends one report, held at 0.99, so a listener hears from every
  // export.
  EXPECT_EQ(events, (std::vector<std::string>{"export_progress 0.99"}));
}

TEST_F(DocxWriter, AnUnwritablePathFailsAfterBuildingAndLeavesNoFile) {
  DocxExportInput in = input();
  // The parent folder does not exist, and the writer must report that without creating it.
  in.output_path = g.dir / "missing" / "out.docx";
  auto status = write_guide_docx(in);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "Failed to write DOCX at " + in.output_path.string());
  EXPECT_FALSE(fs::exists(g.dir / "missing"));
  EXPECT_EQ(events.size(), 1u);  // the document was built first
}

TEST_F(DocxWriter, TextThatXmlCannotCarryIsCleanedNotFatal) {
  // The control character is not allowed in XML and is dropped, while the byte \xff is not valid
  // UTF-8 and becomes U+FFFD, the bytes EF BF BD. The & and <b> are escaped when written, so they
  // read back as plain text.
  g.source.project.title = std::string("Bad\x01title\xff") + " & <b>";
  const DocxFile f = write(input());
  auto doc = f.xml("word/document.xml");
  EXPECT_EQ(text_of(doc->select_node("/w:document/w:body/w:tbl/w:tr/w:tc/w:p").node()), "Badtitle\xEF\xBF\xBD & <b>");
}

}  // namespace
}  // namespace tesmora::exporter::test
