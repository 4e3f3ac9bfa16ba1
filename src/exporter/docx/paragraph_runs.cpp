/*
 * Turns plain texts into styled runs and links, and gives the step boxes their borders. The
 * builders for titles, descriptions and step texts only pick a style; `add_styled_runs` does the
 * work, splitting the text at its links and sending plain pieces through
 * `add_text_with_line_breaks`. Paragraphs and runs are taken by value and handed back, so a caller
 * must keep the result.
 */
#include "exporter/docx/paragraph_runs.h"

#include "exporter/linkify.h"

namespace tesmora::exporter::docx {
namespace {

RunStyle outfit(uint32_t size, bool bold, bool italic, std::string color) {
  RunStyle s;
  s.font = std::string(kDocxFont);
  s.size = size;
  s.bold = bold;
  s.italic = italic;
  s.color = std::move(color);
  return s;
}

// In eighths of a point, size 4 is 0.5 pt.
Border grey_border() { return {.type = "single", .size = 4, .color = "E5E7EB", .space = 0}; }

}  // namespace

Run add_text_with_line_breaks(Run run, std::string_view text) {
  std::size_t start = 0;
  // Every line feed ends a piece, even an empty one: "a\n" gives the text "a", a break and an
  // empty text. An empty input gives a single empty text.
  for (;;) {
    const std::size_t lf = text.find('\n', start);
    const std::string_view piece = lf == std::string_view::npos ? text.substr(start) : text.substr(start, lf - start);
    run.content.emplace_back(std::in_place_type<Text>, std::string(piece));
    if (lf == std::string_view::npos) break;
    run.content.emplace_back(std::in_place_type<Break>);
    start = lf + 1;
  }
  return run;
}

// Sizes are half-points: 56 is 28 pt, 22 is 11 pt and 18 is 9 pt.
RunStyle guide_title_style() { return outfit(56, true, false, "111827"); }
RunStyle guide_description_style() { return outfit(22, false, false, "4B5563"); }
RunStyle step_text_style(std::string color) { return outfit(22, true, false, std::move(color)); }
RunStyle step_description_style() { return outfit(18, false, true, "4B5563"); }

Paragraph add_styled_runs(Paragraph paragraph, std::string_view text, const RunStyle& style) {
  const auto segments = scan_links(text);
  if (segments.empty()) {
    // With no segments the paragraph still gets one run, without content, that carries the style.
    paragraph.children.push_back(Run{.style = style});
    return paragraph;
  }
  for (const LinkSegment& segment : segments) {
    if (segment.kind == LinkSegment::Kind::Text) {
      paragraph.children.push_back(add_text_with_line_breaks(Run{.style = style}, segment.text));
      continue;
    }
    Run run{.style = style};
    // Only colour and underline change, so a link keeps the font, size, bold and italic of the
    // text around it.
    run.style.color = std::string(kLinkColor);
    run.style.underline = "single";
    std::string shown = segment.text;
    // Line feeds inside a link are dropped, not turned into breaks; `href` is left as the scanner
    // gave it.
    std::erase(shown, '\n');
    run.content.push_back(Text{std::move(shown)});
    paragraph.children.push_back(Hyperlink{segment.href, std::move(run)});
  }
  return paragraph;
}

Paragraph add_guide_title_runs(Paragraph paragraph, std::string_view text) {
  return add_styled_runs(std::move(paragraph), text, guide_title_style());
}

Paragraph add_guide_description_runs(Paragraph paragraph, std::string_view text) {
  return add_styled_runs(std::move(paragraph), text, guide_description_style());
}

Paragraph add_step_text_runs(Paragraph paragraph, std::string_view text, std::string_view color) {
  return add_styled_runs(std::move(paragraph), text, step_text_style(std::string(color)));
}

Paragraph add_step_description_runs(Paragraph paragraph, std::string_view text) {
  return add_styled_runs(std::move(paragraph), text, step_description_style());
}

TableBorders step_box_borders(bool information, std::string_view title_accent_color) {
  TableBorders b{.top = grey_border(),
                 .left = grey_border(),
                 .bottom = grey_border(),
                 .right = grey_border(),
                 .inside_h = grey_border(),
                 .inside_v = grey_border()};
  if (information) {
    b.top.size = 8;
    b.top.color = "BFDBFE";
  } else {
    b.top.size = 12;
    b.top.color = std::string(strip_hashes(title_accent_color));
  }
  return b;
}

std::string_view strip_hashes(std::string_view color) {
  // "#39a1df" gives "39a1df". A text of '#' signs alone gives an empty colour, which
  // `write_border` leaves out.
  const auto first = color.find_first_not_of('#');
  return first == std::string_view::npos ? std::string_view{} : color.substr(first);
}

}  // namespace tesmora::exporter::docx
