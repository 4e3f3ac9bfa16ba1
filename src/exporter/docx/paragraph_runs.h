#pragma once

// Plain texts as styled paragraph content: one run per plain piece (line
// feeds become line breaks) and one hyperlink per link found in the text,
// and the borders of the title card and step boxes.

#include <string>
#include <string_view>

#include "exporter/docx/document.h"

namespace tesmora::exporter::docx {

inline constexpr std::string_view kDocxFont = "Outfit";
inline constexpr std::string_view kLinkColor = "0563C1";

// Adds the text to the run, a "textWrapping" break for every line feed.
Run add_text_with_line_breaks(Run run, std::string_view text);

// The run styles of the four builders.
RunStyle guide_title_style();
RunStyle guide_description_style();
RunStyle step_text_style(std::string color);
RunStyle step_description_style();

// Appends the text to the paragraph in the style given: plain pieces as
// runs, links as external hyperlinks in the link colour, underlined. The
// paragraph's own properties stay as the caller set them.
Paragraph add_styled_runs(Paragraph paragraph, std::string_view text, const RunStyle& style);

Paragraph add_guide_title_runs(Paragraph paragraph, std::string_view text);
Paragraph add_guide_description_runs(Paragraph paragraph, std::string_view text);
// `color` is six hex digits, written as it stands.
Paragraph add_step_text_runs(Paragraph paragraph, std::string_view text, std::string_view color);
Paragraph add_step_description_runs(Paragraph paragraph, std::string_view text);

// A 1.5-pt top border in the title accent colour for the title card and
// numbered steps, a 1-pt light blue one for information steps; thin grey
// borders elsewhere.
TableBorders step_box_borders(bool information, std::string_view title_accent_color);

// The colour text without its leading '#' characters.
std::string_view strip_hashes(std::string_view color);

}  // namespace tesmora::exporter::docx
