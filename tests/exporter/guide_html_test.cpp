/*
 * Builds small guides in temporary folders, renders them to HTML and compares the text, down to
 * its indentation, with what the exporter has to produce. On the usual path a GuideFixture writes
 * screenshots and fills an ExportSource, render wraps that in an HtmlExportInput which the test
 * may change, and has_line or has_text searches the returned page. The export time and the long
 * font data can be swapped for fixed words so that whole pages compare equal. Branding files have
 * to be on disk before rendering, since template and logo paths are looked up in the fixture's
 * folder. The tests share no state.
 */
#include "exporter/html/guide_html.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "guide_fixture.h"
#include "images/decode.h"
#include "images/png_encode.h"
#include "util/base64.h"
#include "util/f32_text.h"

namespace tesmora::exporter {
namespace {

using test::GuideFixture;

// Matches a whole line, leading spaces included, by asking for a newline on both sides. The first
// line of a page and its closing </html>, which has no newline after it, can therefore not be
// found this way.
bool has_line(const std::string& page, const std::string& line) {
  return page.find("\n" + line + "\n") != std::string::npos;
}
// Finds a fragment anywhere, which suits parts of the long style sheet lines and fragments that
// span several lines. For absence checks it is the stricter of the two helpers, as indentation
// cannot hide a match.
bool has_text(const std::string& page, const std::string& text) { return page.find(text) != std::string::npos; }

// The adjust callback runs after the two flags are set, so it sees the finished input and has the
// last word on it.
std::string render(const ExportSource& source, bool print = false, bool tbg = false,
                   std::function<void(HtmlExportInput&)> adjust = {}) {
  HtmlExportInput in{.source = source};
  in.print_form = print;
  in.template_background = tbg;
  // Calling an empty std::function throws std::bad_function_call, and the default argument is an
  // empty one.
  if (adjust) adjust(in);
  return render_guide_html(in);
}

// The footer's time of export, as "DATE".
std::string without_export_date(const std::string& page) {
  // The "<" after the minutes is matched and put back, so only a time that ends its element's text
  // is replaced, and similar text in the middle of a sentence is left alone.
  return std::regex_replace(page, std::regex(R"(on \d{4}-\d{2}-\d{2} \d{2}:\d{2}<)"), "on DATE<");
}

// The font files the page carries, as "FONT".
std::string without_fonts(const std::string& page) {
  // Only woff2 data URLs match. Embedded PNGs keep their data, so a difference in a picture still
  // shows after this replacement.
  return std::regex_replace(page, std::regex(R"(url\(data:font/woff2;base64,[A-Za-z0-9+/=]+\))"), "url(FONT)");
}

// The standalone page of a guide with two steps and nothing else, line by line.
TEST(GuideHtml, StandalonePageOfTwoPlainSteps) {
  GuideFixture g;
  // The ampersand and angle brackets have to come out escaped in both places that show the title,
  // the title element and the heading.
  g.source.project.title = "Tom & Jerry <beta>";
  g.add_step("click", "Click Save");
  g.add_step("type", "Type www.example.com");
  std::string page = render(g.source);
  page = without_fonts(without_export_date(page));

  const std::string ext =
      "U+0100-02BA, U+02BD-02C5, U+02C7-02CC, U+02CE-02D7, U+02DD-02FF, U+0304, U+0308, U+0329, U+1D00-1DBF, "
      "U+1E00-1E9F, U+1EF2-1EFF, U+2020, U+20A0-20AB, U+20AD-20C0, U+2113, U+2C60-2C7F, U+A720-A7FF";
  const std::string latin =
      "U+0000-00FF, U+0131, U+0152-0153, U+02BB-02BC, U+02C6, U+02DA, U+02DC, U+0304, U+0308, U+0329, U+2000-206F, "
      "U+20AC, U+2122, U+2191, U+2193, U+2212, U+2215, U+FEFF, U+FFFD";
  // Four weights times two subsets gives eight rules. The order counts because the page is
  // compared as one string: for each weight the extended subset comes first, then the basic one.
  std::string faces;
  for (const char* weight : {"400", "600", "700", "800"}) {
    for (const std::string& range : {ext, latin}) {
      faces += std::string(8, ' ') + "@font-face { font-family: 'Outfit'; font-style: normal; font-weight: " + weight +
               "; font-display: swap; src: url(FONT) format('woff2'); unicode-range: " + range + "; }\n";
    }
  }
  // The raw string starts right after its parenthesis and ends right after </html>, so the page
  // may have no newline before the doctype or after the last tag. It is cut in two to let the
  // eight font rules in. The project description and the step descriptions are left unset here,
  // and no paragraph is expected for them.
  const std::string expected = R"(<!DOCTYPE html>
<html lang="en">
<head>
    <meta charset="UTF-8">
    <meta name="viewport" content="width=device-width, initial-scale=1.0">
    <title>Tom &amp; Jerry &lt;beta&gt; - Tesmora</title>
    <style>
)" + faces + R"(        * { box-sizing: border-box; -webkit-print-color-adjust: exact; print-color-adjust: exact; }
        html, body { height: 100%; margin: 0; padding: 0; }
        @page { margin: 0; size: A4; }
        body { font-family: 'Outfit', -apple-system, BlinkMacSystemFont, "Segoe UI", Roboto, Helvetica, Arial, sans-serif; line-height: 1.4; color: #333; width: 800px; max-width: 800px; margin: 0 auto; padding: 20px 20px; background-color: white !important; position: relative; }
        header { background: white; border-radius: 16px; border: 1px solid #e5e7eb; border-top: 4px solid #39a1df; box-shadow: 0 10px 15px -3px rgba(0, 0, 0, 0.1), 0 4px 6px -2px rgba(0, 0, 0, 0.05); padding: 20px; margin: 0 auto 25px auto; text-align: center; width: 100%; max-width: 509px; }
        h1 { margin: 0 0 10px 0; color: #111827; font-size: 1.85rem; font-weight: 800; letter-spacing: -0.025em; }
        .project-description { color: #4b5563; font-size: 0.95rem; white-space: pre-wrap; line-height: 1.6; }
        .step { background: white; border-radius: 12px; box-shadow: 0 4px 6px -1px rgba(0, 0, 0, 0.1), 0 2px 4px -1px rgba(0, 0, 0, 0.06); margin: 0 auto 25px auto; overflow: hidden; border: 1px solid #e5e7eb; page-break-inside: avoid; break-inside: avoid; width: 100%; max-width: 509px; }
        .step-header { padding: 14px 18px; border-bottom: 1px solid #e5e7eb; display: flex; align-items: flex-start; }
        .step-header.information { background-color: #39a1df0d; border-bottom-color: #39a1df33; }
        .step-number { background: #39a1df; color: #ffffff; width: 22px; height: 22px; border-radius: 50%; display: flex; align-items: center; justify-content: center; font-weight: bold; font-size: 0.75rem; margin-right: 10px; flex-shrink: 0; margin-top: 2px; }
        .step-content { flex-grow: 1; }
        .step-instruction { font-size: 1rem; font-weight: 600; color: #111827; margin: 0 0 2px 0; }
        .step-instruction.information { color: #39a1df; }
        .step-description { color: #4b5563; font-size: 0.9rem; margin: 0; white-space: pre-wrap; font-style: italic; }
        .image-container { position: relative; width: 507px; background: white; overflow: hidden; }
        .step-image { width: 507px; height: 281px; display: block; object-fit: contain; }
        footer { margin-top: 30px; text-align: center; color: #9ca3af; font-size: 0.75rem; border-top: 1px solid #e5e7eb; padding-top: 10px; }
    </style>
</head>
<body>
    <header>
        <h1>Tom &amp; Jerry &lt;beta&gt;</h1>
    </header>

    <main>
        <section class="step">
            <div class="step-header">
                <div class="step-number">1</div>
                <div class="step-content">
                    <h2 class="step-instruction">Click Save</h2>
                </div>
            </div>
        </section>

        <section class="step">
            <div class="step-header">
                <div class="step-number">2</div>
                <div class="step-content">
                    <h2 class="step-instruction">Type <a href="https://www.example.com" target="_blank" rel="noopener noreferrer">www.example.com</a></h2>
                </div>
            </div>
        </section>

    </main>

    <footer>
        <p>Generated by Tesmora on DATE</p>
    </footer>
</body>
</html>)";
  EXPECT_EQ(page, expected);
}

// The page carries the page's own font files of the four weights its style
// sheet sets (the font package's files, byte for byte), in both of the
// package's subsets, and names nothing outside itself.
TEST(GuideHtml, CarriesItsFontAndNamesNothingOutside) {
  GuideFixture g;
  // The picture makes the page carry image data as well as fonts. The text must not contain an
  // address, because that would be turned into a link and put "https:" on the page.
  g.add_step("click", "Click Save", 64, 64);
  for (bool print : {false, true}) {
    const std::string page = render(g.source, print);
    // The three groups capture the weight, the Base64 data and the digit after "U+0" in the first
    // range. That digit tells the subsets apart: the extended one starts at U+0100 and gives 1,
    // the basic one starts at U+0000 and gives 0.
    const std::regex face(
        R"(@font-face \{ font-family: 'Outfit'; font-style: normal; font-weight: (\d+); font-display: swap; )"
        R"(src: url\(data:font/woff2;base64,([A-Za-z0-9+/=]+)\) format\('woff2'\); unicode-range: U\+0(\d))");
    std::vector<std::string> seen;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), face); it != std::sregex_iterator(); ++it) {
      const std::string weight = (*it)[1], subset = (*it)[3] == "1" ? "latin-ext" : "latin";
      seen.push_back(subset + "-" + weight);
      auto file =
          test::read_bytes(std::filesystem::path(TESMORA_SOURCE_DIR) / "ui/node_modules/@fontsource/outfit/files" /
                           ("outfit-" + subset + "-" + weight + "-normal.woff2"));
      // An assertion rather than an expectation, since the next line dereferences the result. The
      // font package has to be installed under the source tree for the file to be found.
      ASSERT_TRUE(file) << subset << " " << weight;
      EXPECT_EQ(*base64_decode((*it)[2].str()), *file) << subset << " " << weight;
    }
    // Comparing the whole list also catches a missing, repeated or reordered rule, which the check
    // of single files inside the loop would let pass.
    EXPECT_EQ(seen, (std::vector<std::string>{"latin-ext-400", "latin-400", "latin-ext-600", "latin-600",
                                              "latin-ext-700", "latin-700", "latin-ext-800", "latin-800"}));
    // A colon and a "<" are not in the Base64 alphabet, so the font and image data cannot produce
    // the two schemes or "<link" by chance.
    for (const char* outside : {"http:", "https:", "//fonts", "<link"}) {
      EXPECT_FALSE(has_text(page, outside)) << outside << (print ? " in the print form" : "");
    }
  }
}

// The page handed over in pieces is the page; a writer that fails ends it.
TEST(GuideHtml, WrittenInPiecesAsItIsMade) {
  GuideFixture g;
  // Past a megabyte of text: several pieces.
  g.add_step("click", "With a picture", 320, 200);
  // 40 descriptions of 40,000 characters make 1.6 million. The reference that add_step returns
  // points into the steps vector, so it is used at once: the next add_step may move the elements.
  for (int i = 0; i < 40; ++i) g.add_step("click", "Step " + std::to_string(i)).description = std::string(40'000, 'x');
  HtmlExportInput in{.source = g.source};
  std::string joined;
  int pieces = 0;
  // A default Status counts as success and lets the writing go on. Joining the pieces in the order
  // of the calls must give the same text as render_guide_html.
  ASSERT_TRUE(write_guide_html(in, [&](std::string_view piece) {
                joined += piece;
                ++pieces;
                return Status{};
              }).ok());
  // Made a moment apart: the footer's minute may differ.
  EXPECT_EQ(without_export_date(joined), without_export_date(render_guide_html(in)));
  // With a single piece the comparison above would say nothing about how the pieces join, so the
  // guide has to be large enough to need more than one.
  EXPECT_GT(pieces, 1);
  int calls = 0;
  // This uses the same large guide, so more pieces would be due after the first. A count of one
  // shows that the first error stops the writing, and the message has to reach the caller
  // unchanged.
  auto failed = write_guide_html(in, [&](std::string_view) {
    ++calls;
    return Status(err("No space left on device"));
  });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "No space left on device");
  EXPECT_EQ(calls, 1);
}

// A title element can hold no markup, so the Markdown link is reduced to its label "report" and
// the www address stays plain text. The heading is built from the same title but does turn the
// link into an anchor.
TEST(GuideHtml, TheWindowTitleIsThePlainTitle) {
  GuideFixture g;
  g.source.project.title = "Q3/Q4 [report](https://example.com) & www.example.org";
  const std::string page = render(g.source);
  EXPECT_NE(page.find("<title>Q3/Q4 report &amp; www.example.org - Tesmora</title>"), std::string::npos);
  EXPECT_NE(page.find("<h1>Q3/Q4 <a href=\"https://example.com\""), std::string::npos) << "the heading keeps its link";
}

TEST(GuideHtml, StepSectionsNumbersImagesAndDescriptions) {
  GuideFixture g;
  // The click lies near the right edge of a picture wider than the exported one, which forces the
  // crop against that edge. The pixel check further down depends on these numbers.
  g.add_step("click", "First", 1920, 1080).click_x = 1800;
  g.source.steps.back().click_y = 100;
  // An information step shows "i" and takes no number, so the third step of the guide is numbered
  // 2 and the fourth 3.
  g.add_step("information", "Note", 800, 600).description = "see example.com";
  // An empty instruction still gives an empty heading, and a description that is set but empty
  // still gives an empty paragraph.
  g.add_step("click", "", 1280, 720).description = "";
  g.add_step("click", "Gone").image_path = "none";  // not the marker: a missing file
  std::string page = render(g.source);

  EXPECT_TRUE(has_line(page, "                <div class=\"step-number\">1</div>"));
  EXPECT_TRUE(has_line(page, "            <div class=\"step-header information\">"));
  EXPECT_TRUE(has_line(page, "                <div class=\"step-number information\">i</div>"));
  EXPECT_TRUE(has_line(page, "                    <h2 class=\"step-instruction information\">Note</h2>"));
  EXPECT_TRUE(has_line(page,
                       "                    <p class=\"step-description\">see <a href=\"https://example.com\" "
                       "target=\"_blank\" rel=\"noopener noreferrer\">example.com</a></p>"));
  EXPECT_TRUE(has_line(page, "                <div class=\"step-number\">2</div>"));
  EXPECT_TRUE(has_line(page, "                    <h2 class=\"step-instruction\"></h2>"));
  EXPECT_TRUE(has_line(page, "                    <p class=\"step-description\"></p>"));
  EXPECT_TRUE(has_line(page, "                <div class=\"step-number\">3</div>"));

  // Three images, in step order, each a 1014 x 562 PNG.
  std::vector<std::string> alts;
  // Pictures are read back from the page itself, so the check covers the embedded data and not
  // just the markup around it. A string that fails to decode ends the test through value().
  for (const auto& [b64, alt] : test::step_images(page)) {
    alts.push_back(alt);
    auto png = images::decode_png(base64_decode(b64).value());
    ASSERT_TRUE(png);
    // The sources are 1920 x 1080, 800 x 600 and 1280 x 720, yet the result has one size: twice
    // the 507 x 281 box that the style sheet gives an image.
    EXPECT_EQ(png->width, 1014u);
    EXPECT_EQ(png->height, 562u);
    if (alts.size() == 1) {
      // A window 1014 wide against the right edge starts at 1920 - 1014 = 906, so the click at
      // 1800 lands at 1800 - 906 = 894. Vertically the window starts at the top, which leaves 100
      // as it is. The pixel 22 to the right of the click lies on the ring.
      EXPECT_EQ(png->at(894 + 22, 100), (Rgba{255, 165, 0, 255}));  // the default ring colour
    }
  }
  // The alt text uses the displayed step number, not the position in the guide, which is why the
  // third step reads "Step 2". The step whose file is missing keeps its section but adds no image.
  EXPECT_EQ(alts, (std::vector<std::string>{"Step 1", "Info Image", "Step 2"}));
}

// The print form lays the page out as one table, because browsers repeat a table's head and foot
// on each printed page. Those hold the spacers that serve as top and bottom margins, 8 mm each
// when there is no template.
TEST(GuideHtml, PrintFormWithoutTemplate) {
  GuideFixture g;
  g.add_step("click", "One");
  std::string page = render(g.source, true, false);
  for (const char* line :
       {"        html, body { margin: 0; padding: 0; }",
        "        table.pdf-layout thead { display: table-header-group !important; }",
        "        html { background-color: white !important; }", "    <table class=\"pdf-layout\">", "        <tbody>",
        "            <tr><td>", "            </td></tr>", "        </tbody>", "    </table>"}) {
    EXPECT_TRUE(has_line(page, line)) << line;
  }
  EXPECT_FALSE(has_text(page, ".pdf-background {"));
  EXPECT_FALSE(has_text(page, "html { background-color: transparent"));
  // Table rows take the place of the main element, so its opening tag must be gone.
  EXPECT_FALSE(has_text(page, "<main>"));
  EXPECT_TRUE(has_text(page,
                       "<thead><tr><td style=\"padding: 0 !important; border: none !important; height: 8mm; "
                       "min-height: 8mm;\"><div style=\"height: 8mm; min-height: 8mm; width: 100%; display: "
                       "block; overflow: hidden;\">&nbsp;</div></td></tr></thead>"));
  EXPECT_TRUE(has_text(page, "<tfoot><tr><td style=\"padding: 0 !important; border: none !important; height: 8mm;"));
  // The two spaces before the closing brace belong to the expected text.
  EXPECT_TRUE(has_text(page,
                       "width: 100%; max-width: 100%; margin: 0; padding: 0 40px; background-color: "
                       "transparent !important;  }"));
  // Header card, one step and the footer each sit in their own row.
  EXPECT_TRUE(has_text(page, "            <tr><td>\n    <header>\n"));
  EXPECT_TRUE(has_text(page, "            <tr><td>\n        <section class=\"step\">\n"));
  EXPECT_TRUE(has_text(page, "        </section>\n\n            </td></tr>\n"));
  EXPECT_TRUE(has_text(page, "            <tr><td>\n    <footer>\n"));
}

// With a template the picture fills a background layer behind the table, and the cards and image
// boxes become see-through so that it shows. The spacers grow to the height of the template's
// header and footer bands.
TEST(GuideHtml, PrintFormOverTheBuiltInTemplate) {
  GuideFixture g;
  const std::string tpl = "branding/export_preset_templates/Tesmora.png";
  test::write_png(g.dir / tpl, test::solid_image(1190, 1683, {0, 0, 200, 255}));
  g.add_step("click", "One", 100, 100);
  std::string page = render(g.source, true, true, [&](HtmlExportInput& in) {
    in.template_path = tpl;
    in.header_height = 12.5f;
    in.footer_height = 4.0f;
  });
  // The address is built from the file's own bytes, so the template has to be embedded as it is
  // and not encoded again.
  const std::string uri = "data:image/png;base64," + base64_encode(*test::read_bytes(g.dir / tpl));
  EXPECT_TRUE(has_text(page, "background-image: url('" + uri + "'); background-size: 100% 100%;"));
  EXPECT_TRUE(has_line(page, "        html { background-color: transparent !important; }"));
  EXPECT_TRUE(has_line(page, "    <div class=\"pdf-background\"></div>"));
  EXPECT_TRUE(has_text(page, "header { background: rgba(255, 255, 255, 0.4);"));
  EXPECT_TRUE(has_text(page, ".step { background: rgba(255, 255, 255, 0.4);"));
  EXPECT_TRUE(has_text(page, ".image-container { position: relative; width: 507px; background: transparent;"));
  // Band heights are percentages of the 297 mm height of an A4 page: 12.5 % is 37.125 mm, and the
  // footer's 4 % is 11.88 mm.
  EXPECT_TRUE(has_text(page, "height: 37.125mm; min-height: 37.125mm;"));
  EXPECT_TRUE(has_text(page, "height: 11.88mm; min-height: 11.88mm;"));
  // Strips belong to the standalone page. The print form shows the template through its background
  // alone.
  EXPECT_FALSE(has_text(page, "export-preset-strip"));

  // An extension that is none of the four: no background, still transparent,
  // and a zero header gives a 0 mm spacer.
  std::string webp = render(g.source, true, true, [&](HtmlExportInput& in) {
    in.template_path = "branding/export_preset_templates/t.webp";
    in.footer_height = 4.0f;
  });
  EXPECT_FALSE(has_text(webp, ".pdf-background {"));
  EXPECT_FALSE(has_text(webp, "<div class=\"pdf-background\">"));
  EXPECT_TRUE(has_line(webp, "        html { background-color: transparent !important; }"));
  // With the template background on, a zero band means no spacer at all, where the print form
  // without it falls back to 8 mm.
  EXPECT_TRUE(has_text(webp, "<thead><tr><td style=\"padding: 0 !important; border: none !important; height: 0mm;"));

  // Upper-case extensions count too.
  std::filesystem::copy_file(g.dir / tpl, g.dir / "branding/T.PNG");
  std::string upper = render(g.source, true, true, [&](HtmlExportInput& in) { in.template_path = "branding/T.PNG"; });
  EXPECT_TRUE(has_text(upper, ".pdf-background {"));
}

// The standalone page has no page background, so it shows the template's bands as strips above and
// below the content. A PNG is cut into separate band images, while an SVG is embedded whole and
// clipped by its box.
TEST(GuideHtml, StandaloneStripsFromBandsOrTheWholeImage) {
  GuideFixture g;
  test::write_png(g.dir / "branding/t.png", test::coded_image(40, 1000));
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"210\" height=\"297\"/>";
  test::write_bytes(g.dir / "branding/t.svg", svg);
  auto strips_of = [&](std::string path, float h, float f) {
    return render(g.source, false, false, [&](HtmlExportInput& in) {
      in.template_path = path;
      in.header_height = h;
      in.footer_height = f;
    });
  };
  // The spaces around the path must be trimmed before the file is looked up. The header is 10 % of
  // 1000 rows, hence the height of 100 expected below.
  std::string bands = strips_of(" branding/t.png ", 10, 5);
  EXPECT_TRUE(has_text(bands,
                       "    <div class=\"export-preset-strip export-preset-header\" style=\"width:100%;max-width:"
                       "800px;margin:0 auto 20px auto;line-height:0;\">\n        <img src=\"data:image/png;"
                       "base64,"));
  EXPECT_TRUE(has_text(bands,
                       "\" alt=\"\" width=\"40\" height=\"100\" style=\"width:100%;height:auto;display:block;"
                       "\" />\n    </div>\n    <header>"));
  EXPECT_TRUE(has_text(bands,
                       "    </main>\n\n    <div class=\"export-preset-strip export-preset-footer\" style=\"width:"
                       "100%;max-width:800px;margin:25px auto 10px auto;line-height:0;\">"));
  // The footer band is one row taller than the plain 5 % of 1000, so a change in how band edges
  // are rounded shows up here.
  EXPECT_TRUE(has_text(bands, "width=\"40\" height=\"51\""));

  // The box takes the shape of the band on a sheet 210 wide, with 12.5 % of 297 = 37.125 as its
  // height. The picture keeps its full height and overflows: flex-start leaves its top visible for
  // the header, flex-end its bottom for the footer.
  std::string whole = strips_of("branding/t.svg", 12.5f, 4);
  const std::string uri = "data:image/svg+xml;base64," + base64_encode(svg);
  EXPECT_TRUE(has_text(whole,
                       "margin:0 auto 20px auto;overflow:hidden;aspect-ratio:210 / 37.125;display:flex;flex-"
                       "direction:column;align-items:stretch;justify-content:flex-start;\">\n        <img src=\"" +
                           uri + "\" alt=\"\" style=\"width:100%;height:auto;display:block;flex-shrink:0;\" />"));
  EXPECT_TRUE(has_text(whole,
                       "aspect-ratio:210 / 11.88;display:flex;flex-direction:column;align-items:stretch;"
                       "justify-content:flex-end;"));
  // A band of zero height produces no strip, even though the template itself is usable.
  std::string header_only = strips_of("branding/t.svg", 12.5f, 0);
  EXPECT_TRUE(has_text(header_only, "export-preset-header"));
  EXPECT_FALSE(has_text(header_only, "export-preset-footer"));
}

// Presets can arrive from another installation: nothing in them may inject
// markup or pull arbitrary files into the page.
TEST(GuideHtml, BrandingCannotInjectMarkupOrFiles) {
  GuideFixture g;
  // A second folder beside the fixture's own, reached below both by its absolute path and by
  // climbing out with "..".
  tesmora::test::TempDir outside;
  test::write_png(outside / "t.png", test::coded_image(10, 100));
  test::write_bytes(g.dir / "branding/secret.png", "not an image at all");
  g.add_step("click", "<script>alert(1)</script>");

  std::string page = render(g.source, false, false, [&](HtmlExportInput& in) {
    // Each "<" in the custom CSS becomes the CSS escape "\3c " whose trailing space ends the
    // escape. The HTML parser then finds no closing style tag, and the rule before it keeps
    // working.
    in.custom_css = "p { color: red; }</style><script>alert(1)</script>";
    // A colour that is not well formed is replaced by its default as a whole, not trimmed to a
    // usable part. The last of the three looks plausible but has only five digits.
    in.title_accent_color = "red; } body { display: none";
    in.step_number_color = "#39a1df\"><script>";
    in.step_number_text_color = "#12345";
    // A web address is kept as the logo's source, with its quotes escaped so that the text cannot
    // leave the src attribute and start a new one.
    in.custom_logo_url = "https://example.com/logo.png\" onerror=\"alert(1)";
  });
  EXPECT_FALSE(has_text(page, "<script>"));
  EXPECT_TRUE(has_text(page,
                       "        /* Custom CSS */\np { color: red; }\\3c /style>\\3c script>alert(1)\\3c /script>\n"
                       "    </style>\n"));
  EXPECT_TRUE(has_text(page, "border-top: 4px solid #39a1df;"));
  EXPECT_TRUE(has_text(page, ".step-number { background: #39a1df; color: #ffffff;"));
  EXPECT_TRUE(has_line(page,
                       "        <img src=\"https://example.com/logo.png&quot; onerror=&quot;alert(1)\" alt=\"Logo\" "
                       "style=\"max-height: 60px; margin-bottom: 15px; display: block; margin-left: auto; "
                       "margin-right: auto;\">"));
  EXPECT_TRUE(has_text(page, "<h2 class=\"step-instruction\">&lt;script&gt;alert(1)&lt;/script&gt;</h2>"));

  // Two paths lead outside the storage folder to a real PNG. The third stays inside the branding
  // folder but its content is no image, so neither the place nor the extension is enough alone.
  // Both page forms are tried, since they put the template to use in different ways.
  for (std::string tpl : {(outside / "t.png").string(), "../" + outside.path().filename().string() + "/t.png",
                          std::string("branding/secret.png")}) {
    std::string print = render(g.source, true, true, [&](HtmlExportInput& in) {
      in.template_path = tpl;
      in.header_height = 10;
    });
    EXPECT_FALSE(has_text(print, ".pdf-background {")) << tpl;
    std::string standalone = render(g.source, false, false, [&](HtmlExportInput& in) {
      in.template_path = tpl;
      in.header_height = 10;
    });
    EXPECT_FALSE(has_text(standalone, "export-preset-strip")) << tpl;
  }
}

TEST(GuideHtml, CustomCssLogoDescriptionAndLanguage) {
  GuideFixture g;
  // Set but empty is not the same as unset: it gives the empty description paragraph expected
  // below, while the two-step page above has none.
  g.source.project.description = "";
  const std::string logo_png = *images::encode_png(test::solid_image(4, 2, {200, 0, 0, 255}));
  test::write_bytes(g.dir / "branding/logo.png", logo_png);
  std::string page = render(g.source, false, false, [&](HtmlExportInput& in) {
    in.custom_css = "p { color: red; }";
    in.custom_logo_url = "branding/logo.png";
    in.locale = "  nl  ";
  });
  EXPECT_TRUE(has_text(page, "<html lang=\"nl\">\n"));
  EXPECT_TRUE(has_text(page, "        /* Custom CSS */\np { color: red; }\n    </style>\n"));
  EXPECT_TRUE(has_line(page, "        <img src=\"data:image/png;base64," + base64_encode(logo_png) +
                                 "\" alt=\"Logo\" style=\"max-height: 60px; margin-bottom: 15px; display: block; "
                                 "margin-left: auto; margin-right: auto;\">"));
  EXPECT_TRUE(has_line(page, "        <p class=\"project-description\"></p>"));

  // The logo is held to what a template is held to: an image inside the
  // branding folder (an absolute path only where it leads there).
  tesmora::test::TempDir outside;
  test::write_bytes(outside / "logo.png", logo_png);
  test::write_bytes(g.dir / "branding/notes.png", "password=hunter2");
  test::write_bytes(g.dir / "secret.png", logo_png);
  // An empty value, a file in another folder, text under a .png name, and a real image that sits
  // in the storage folder but outside branding. The last two entries reach that same image through
  // ".." and by absolute path, so the resolved location has to decide, not the spelling.
  for (const std::string& logo :
       {std::string(""), (outside / "logo.png").string(), std::string("branding/notes.png"), std::string("secret.png"),
        std::string("branding/../secret.png"), (g.dir / "secret.png").string()}) {
    std::string without = render(g.source, false, false, [&](HtmlExportInput& in) { in.custom_logo_url = logo; });
    EXPECT_FALSE(has_text(without, "alt=\"Logo\"")) << logo;
  }
  std::string absolute = render(g.source, false, false, [&](HtmlExportInput& in) {
    in.custom_logo_url = (g.dir / "branding/logo.png").string();
  });
  EXPECT_TRUE(has_text(absolute, "<img src=\"data:image/png;base64," + base64_encode(logo_png)));

  struct Row {
    std::string locale, lang;
  };
  // Surrounding spaces are dropped, and a tag that does not pass falls back to "en" as a whole.
  // Twelve letters are accepted and thirteen are not, one letter is too short, and an underscore
  // or a quote rules the tag out.
  for (const Row& row : std::vector<Row>{{"nl", "nl"},
                                         {"en-US", "en-US"},
                                         {"pt-BR", "pt-BR"},
                                         {"en_US", "en"},
                                         {"e", "en"},
                                         {"", "en"},
                                         {"  nl  ", "nl"},
                                         {"abcdefghijklm", "en"},
                                         {"abcdefghijkl", "abcdefghijkl"},
                                         {"n\"l", "en"}}) {
    EXPECT_EQ(page_lang(row.locale), row.lang) << row.locale;
  }
}

TEST(GuideHtml, BandHeightsAndSpacers) {
  struct Row {
    float h, f, want_h, want_f;
  };
  // Together the bands may take at most 40 %, and larger pairs shrink in proportion: 30 and 20
  // make 50, so both are multiplied by 40/50 to give 24 and 16. A pair within the limit stays as
  // it is, and a negative height counts as zero.
  for (const Row& row :
       std::vector<Row>{{30, 20, 24, 16}, {50, 50, 20, 20}, {150, 0, 40, 0}, {12.5f, 4, 12.5f, 4}, {-3, 10, 0, 10}}) {
    auto n = normalise_band_heights(row.h, row.f);
    EXPECT_EQ(n.header, row.want_h) << row.h;
    EXPECT_EQ(n.footer, row.want_f) << row.f;
  }
  // 20 % of 297 mm is 59.4. The flag matters for a zero band, which gives 0 mm when it is set and
  // 8 mm when it is not. Comparing text avoids a mismatch between a float and a double literal.
  EXPECT_EQ(f32_text(spacer_mm(20, true)), "59.4");
  EXPECT_EQ(f32_text(spacer_mm(0, false)), "8");
  EXPECT_EQ(f32_text(spacer_mm(0, true)), "0");
}

TEST(GuideHtml, ProgressOncePerStepAndOnceForAnEmptyGuide) {
  for (int steps : {0, 4}) {
    GuideFixture g;
    for (int i = 0; i < steps; ++i) g.add_step("click", "S", 300, 200);
    // The lock keeps the list intact if events arrive from more than one thread. Both are declared
    // before render is called because the callback refers to them.
    std::mutex m;
    std::vector<std::string> payloads;
    std::string page = render(g.source, false, false, [&](HtmlExportInput& in) {
      in.send_event = [&](std::string_view e, const nlohmann::ordered_json& p) {
        std::lock_guard lock(m);
        EXPECT_EQ(e, "export_progress");
        payloads.push_back(p.dump());
      };
    });
    if (steps == 0) {
      // A guide without steps still reports once, so a listener is not left without an event.
      EXPECT_EQ(payloads, (std::vector<std::string>{"0.99"}));
      EXPECT_TRUE(has_text(page, "    <main>\n    </main>\n"));
    } else {
      // Four steps advance by a quarter each, but the last value is held at 0.99 instead of 1. The
      // payload is a bare JSON number, and the values must arrive in rising order.
      EXPECT_EQ(payloads, (std::vector<std::string>{"0.25", "0.5", "0.75", "0.99"}));
    }
  }
}

}  // namespace
}  // namespace tesmora::exporter
