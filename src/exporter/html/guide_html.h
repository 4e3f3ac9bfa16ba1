#pragma once

#include <string>

#include "exporter/html/html_export_input.h"
#include "util/atomic_file.h"
#include "util/result.h"

namespace tesmora::exporter {

// One guide as a self-contained HTML page (standalone or print form). Never
// fails: whatever cannot be had (a screenshot, the logo, the template) is
// left out of the page.
std::string render_guide_html(const HtmlExportInput& input);
// The same page handed to `write` in pieces as it is made (the writer's
// failure ends it and is answered).
Status write_guide_html(const HtmlExportInput& input, const PieceWriter& write);

// Band heights as the page uses them: each clamped to 0..100 and, when they
// sum to more than 40, scaled to sum to 40 with two decimals.
struct BandHeights {
  float header = 0, footer = 0;
};
BandHeights normalise_band_heights(float header, float footer);

// The page's lang attribute: the trimmed locale when it is 2 to 12 ASCII
// letters, digits or '-', else "en".
std::string page_lang(std::string_view locale);

// The print form's spacer heights in millimetres of an A4 page.
float spacer_mm(float height, bool has_template);

}  // namespace tesmora::exporter
