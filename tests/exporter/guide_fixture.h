#pragma once

// A guide in a temporary storage folder, with real PNG screenshots.

#include <string>
#include <utility>
#include <vector>

#include "exporter/export_source.h"
#include "image_fixtures.h"
#include "support/temp_dir.h"

namespace tesmora::exporter::test {

inline std::string step_id(int n) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "00000000-0000-4000-8000-%012d", n);
  return buf;
}

// The Base64 PNG and alt text of every step image of a page, in page order.
inline std::vector<std::pair<std::string, std::string>> step_images(const std::string& page) {
  const std::string open = "<img src=\"data:image/png;base64,", mid = "\" class=\"step-image\" alt=\"";
  std::vector<std::pair<std::string, std::string>> out;
  for (size_t pos = page.find(open); pos != std::string::npos; pos = page.find(open, pos + 1)) {
    size_t b = pos + open.size(), m = page.find('"', b);
    if (page.compare(m, mid.size(), mid) != 0) continue;
    size_t a = m + mid.size(), e = page.find('"', a);
    out.emplace_back(page.substr(b, m - b), page.substr(a, e - a));
  }
  return out;
}

class GuideFixture {
 public:
  GuideFixture() {
    source.project.id = "6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b";
    source.project.title = "Guide";
    source.library_root = dir.path();
    source.storage_root = dir.path();
  }

  // A step with a screenshot of the given size (0 x 0: "NONE").
  Step& add_step(std::string action, std::string text, uint32_t w = 0, uint32_t h = 0) {
    Step s;
    s.id = step_id(static_cast<int>(source.steps.size()) + 1);
    s.project_id = source.project.id;
    s.order_index = static_cast<int32_t>(source.steps.size()) + 1;
    s.action_type = std::move(action);
    s.instruction_raw = std::move(text);
    if (w > 0) {
      s.image_path = "projects/" + source.project.id + "/images/" + s.id + ".png";
      write_png(dir / s.image_path, coded_image(w, h));
    }
    source.steps.push_back(std::move(s));
    return source.steps.back();
  }

  tesmora::test::TempDir dir;
  ExportSource source;
};

}  // namespace tesmora::exporter::test
