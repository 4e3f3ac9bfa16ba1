#include "exporter/html/outfit_faces.h"

#include <array>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "platform/page_files.h"
#include "util/base64.h"
#include "util/brotli.h"

namespace tesmora::exporter {
namespace {

// Text, step instructions, step numbers (bold) and the title.
constexpr std::array<int, 4> kWeights = {400, 600, 700, 800};

// The page's subsets of the family and the characters each covers, as the
// font package declares them; a reader's browser decodes only the faces its
// text needs.
struct Subset {
  std::string_view name, unicode_range;
};
constexpr std::array<Subset, 2> kSubsets = {{
    {"latin-ext",
     "U+0100-02BA, U+02BD-02C5, U+02C7-02CC, U+02CE-02D7, U+02DD-02FF, U+0304, U+0308, U+0329, U+1D00-1DBF, "
     "U+1E00-1E9F, U+1EF2-1EFF, U+2020, U+20A0-20AB, U+20AD-20C0, U+2113, U+2C60-2C7F, U+A720-A7FF"},
    {"latin",
     "U+0000-00FF, U+0131, U+0152-0153, U+02BB-02BC, U+02C6, U+02DA, U+02DC, U+0304, U+0308, U+0329, U+2000-206F, "
     "U+20AC, U+2122, U+2191, U+2193, U+2212, U+2215, U+FEFF, U+FFFD"},
}};

// The page's file of one face; its build names it after the face and adds a
// hash of its content.
std::optional<std::string> page_font(std::string_view subset, int weight) {
  const std::string head = fmt::format("/assets/outfit-{}-{}-normal-", subset, weight);
  for (const EmbeddedFile& file : platform::page_files()) {
    if (file.name.starts_with(head) && file.name.ends_with(".woff2")) return embedded_contents(file);
  }
  return std::nullopt;
}

}  // namespace

const std::vector<std::string>& outfit_font_faces() {
  static const std::vector<std::string> faces = [] {
    std::vector<std::string> out;
    for (int weight : kWeights) {
      for (const Subset& subset : kSubsets) {
        auto font = page_font(subset.name, weight);
        if (!font) continue;
        out.push_back(
            fmt::format("@font-face {{ font-family: 'Outfit'; font-style: normal; font-weight: {}; font-display: swap; "
                        "src: url(data:font/woff2;base64,{}) format('woff2'); unicode-range: {}; }}",
                        weight, base64_encode(*font), subset.unicode_range));
      }
    }
    return out;
  }();
  return faces;
}

}  // namespace tesmora::exporter
