// Texts as DOCX paragraph content: runs, line breaks, hyperlinks and their
// styles, and the box borders.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exporter/docx/paragraph_runs.h"

namespace tesmora::exporter::docx {
namespace {

// A compact picture of a paragraph's children: runs as [..], hyperlinks as
// <href>[..]; texts quoted, breaks as |.
std::string shape(const Paragraph& p) {
  std::string out;
  // Items that are neither Text nor Break add nothing to the picture, so a run without texts or
  // breaks reads [].
  auto run_shape = [](const Run& r) {
    std::string s = "[";
    for (const auto& item : r.content) {
      if (const auto* t = std::get_if<Text>(&item)) {
        s += "'" + t->text + "'";
      } else if (std::holds_alternative<Break>(item)) {
        s += "|";
      }
    }
    return s + "]";
  };
  for (const auto& child : p.children) {
    if (const auto* r = std::get_if<Run>(&child)) {
      out += run_shape(*r);
    } else {
      // Whatever is not a Run is read as a Hyperlink; std::get throws for any third kind of child,
      // which fails the test instead of leaving the child out.
      const auto& h = std::get<Hyperlink>(child);
      out += "<" + h.href + ">" + run_shape(h.run);
    }
  }
  return out;
}

// Each newline splits a text in two, so "\n" gives two empty texts around one break, while an
// empty string gives a run with no content at all. A carriage return stays in the text before the
// break, a newline inside a link's label is dropped, and the full stop after a bare address stays
// outside the link.
TEST(DocxParagraphRuns, TextsBecomeRunsBreaksAndLinks) {
  struct Row {
    std::string text, shape;
  };
  const std::vector<Row> rows = {
      {"Line 1\nLine 2", "['Line 1'|'Line 2']"},
      {"", "[]"},
      {"\n", "[''|'']"},
      {"a\n\nb", "['a'|''|'b']"},
      {"a\r\nb", "['a\r'|'b']"},
      {"end\n", "['end'|'']"},
      {"Open https://example.com.", "['Open ']<https://example.com>['https://example.com']['.']"},
      {"[two\nlines](https://example.com)", "<https://example.com>['twolines']"},
      {"mail a.b@example.com", "['mail ']<mailto:a.b@example.com>['a.b@example.com']"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(shape(add_step_text_runs(Paragraph{}, row.text, "111827")), row.shape) << row.text;
  }
}

// Sizes are in half-points, so 56 is 28 pt and 18 is 9 pt. The link run takes font, size, bold and
// italic from its builder; only colour and underline are its own.
TEST(DocxParagraphRuns, EachBuilderStylesPlainAndLinkRuns) {
  struct Row {
    Paragraph p;
    uint32_t size;
    bool bold, italic;
    std::string color;
  };
  const std::string text = "See www.example.com";
  const std::vector<Row> rows = {
      {add_guide_title_runs(Paragraph{}, text), 56, true, false, "111827"},
      {add_guide_description_runs(Paragraph{}, text), 22, false, false, "4B5563"},
      {add_step_text_runs(Paragraph{}, text, "ABCDEF"), 22, true, false, "ABCDEF"},
      {add_step_description_runs(Paragraph{}, text), 18, false, true, "4B5563"},
  };
  for (const Row& row : rows) {
    ASSERT_EQ(row.p.children.size(), 2u);
    // The docx:: is needed here: inside a test body plain Run finds the member function of
    // testing::Test first.
    const RunStyle& plain = std::get<docx::Run>(row.p.children[0]).style;
    const Hyperlink& link = std::get<Hyperlink>(row.p.children[1]);
    EXPECT_EQ(link.href, "https://www.example.com");
    for (const RunStyle* s : {&plain, &link.run.style}) {
      EXPECT_EQ(s->font, "Outfit");
      EXPECT_EQ(s->size, row.size);
      EXPECT_EQ(s->bold, row.bold);
      EXPECT_EQ(s->italic, row.italic);
    }
    EXPECT_EQ(plain.color, row.color);
    EXPECT_EQ(plain.underline, std::nullopt);
    EXPECT_EQ(link.run.style.color, "0563C1");
    EXPECT_EQ(link.run.style.underline, "single");
  }
}

TEST(DocxParagraphRuns, BuildersKeepTheParagraphsOwnProperties) {
  // With the auto rule a line value counts 240ths of a line, so 360 is one and a half lines.
  Paragraph p{.alignment = Alignment::Center, .spacing = Spacing{.line = 360, .line_rule = LineRule::Auto}};
  Paragraph out = add_guide_description_runs(p, "x");
  EXPECT_EQ(out.alignment, Alignment::Center);
  EXPECT_EQ(out.spacing->line, 360);
}

TEST(DocxParagraphRuns, BoxBorders) {
  // All leading # signs are removed, since the file format takes bare hex digits.
  for (const char* accent : {"#39A1DF", "##39A1DF", "39A1DF"}) {
    TableBorders b = step_box_borders(false, accent);
    EXPECT_EQ(b.top.color, "39A1DF") << accent;
    EXPECT_EQ(b.top.size, 12u);
  }
  // For an information step the accent passed in is ignored: the top edge gets a fixed colour and
  // is thinner, 8 eighths of a point instead of 12.
  TableBorders info = step_box_borders(true, "#39A1DF");
  EXPECT_EQ(info.top.color, "BFDBFE");
  EXPECT_EQ(info.top.size, 8u);
  for (const Border* side : {&info.left, &info.right, &info.bottom, &info.inside_h, &info.inside_v}) {
    EXPECT_EQ(side->type, "single");
    EXPECT_EQ(side->size, 4u);
    EXPECT_EQ(side->color, "E5E7EB");
    EXPECT_EQ(side->space, 0u);
  }
}

}  // namespace
}  // namespace tesmora::exporter::docx
