#pragma once

// The page's Outfit font, for exported pages that must show it without
// asking anyone for it: the faces of the weights the export's style sheet
// sets, each a `@font-face` rule with the font file as a data URI.

#include <string>
#include <vector>

namespace tesmora::exporter {

// One rule per face (weights 400, 600, 700 and 800, each in the page's two
// subsets); made once. A face the page does not carry is left out.
const std::vector<std::string>& outfit_font_faces();

}  // namespace tesmora::exporter
