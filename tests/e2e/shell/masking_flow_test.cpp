// Masking in the real window: two masks saved on two visits of one guide
// both stay, in the screenshot file, in the viewer after a restart, and in
// an export.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "e2e/shell/guide_seed.h"
#include "e2e/shell/page_driver.h"
#include "e2e/shell/page_ui.h"
#include "e2e/shell/seeded_page.h"

namespace tesmora::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kMaskedGuideId = "00000000-0000-4000-8000-000000000020";
const std::string kMaskedTitle = "Payroll run";
constexpr uint32_t kWidth = 1014, kHeight = 562;

// The guide opens its 1014 x 562 screenshot at zoom 1080 / 562, so the
// frame shows the image's left 528 pixels: the first mask is drawn in the
// frame's left part, the second in its right part, and a picture is asked
// where it holds black (seeded screenshots have none: their blue is 120).
struct Masked {
  bool left = false, right = false;
  bool operator==(const Masked&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Masked& m) {
  return out << "{left " << m.left << ", right " << m.right << "}";
}

// Black left and right of the column `split`.
Masked black_sides(const RgbaImage& image, uint32_t split) {
  Masked masked;
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      const auto p = image.at(x, y);
      if (p.r > 8 || p.g > 8 || p.b > 8) continue;
      (x < split ? masked.left : masked.right) = true;
    }
  }
  return masked;
}

// The stored screenshot: the frame's middle is the image's column 264.
constexpr uint32_t kStoredSplit = 264;

Masked masked_file(const fs::path& file, std::optional<uint32_t> split = kStoredSplit) {
  auto image = decode_png(read_all(file));
  if (!image) {
    ADD_FAILURE() << "not a PNG: " << file;
    return {};
  }
  return black_sides(*image, split.value_or(image->width / 2));
}

// The same question about the picture the viewer shows, read in the page.
constexpr const char* kViewerMasked = R"((() => {
  const img = document.querySelector('main [data-testid=screenshot-frame] img');
  if (!img || !img.complete || img.naturalWidth === 0) return null;
  const c = document.createElement('canvas');
  c.width = img.naturalWidth; c.height = img.naturalHeight;
  const ctx = c.getContext('2d');
  ctx.drawImage(img, 0, 0);
  const d = ctx.getImageData(0, 0, c.width, c.height).data;
  let left = false, right = false;
  for (let y = 0; y < c.height; y += 2) for (let x = 0; x < c.width; x += 2) {
    const i = (y * c.width + x) * 4;
    if (d[i] > 8 || d[i + 1] > 8 || d[i + 2] > 8) continue;
    if (x < 264) left = true; else right = true;
  }
  return left + ',' + right;
})())";

void open_guide(PageUi& ui) {
  ASSERT_TRUE(ui.click("having('main tbody tr td', " + js(kMaskedTitle) + ", 'contains')")) << ui.failure();
  ASSERT_TRUE(ui.shows("main h1", kMaskedTitle));
}

// Turns masking on, draws one black box by dragging over the picture
// (from and to as fractions of the frame's width and height) and saves it.
void mask_once(PageDriver& page, PageUi& ui, double x1, double y1, double x2, double y2) {
  const std::string frame = "document.querySelector('main [data-testid=screenshot-frame]')";
  ASSERT_TRUE(ui.wait_for(frame + "?.querySelector('img')?.naturalWidth > 0"));
  ASSERT_TRUE(ui.hover(frame)) << ui.failure();
  ASSERT_TRUE(ui.click("button('PII Masking Tool', " + frame + ")")) << ui.failure();
  ASSERT_TRUE(ui.wait_for("!!document.querySelector('[data-testid=masking-surface]')"));
  const Json size =
      ui.value("[" + frame + ".getBoundingClientRect().width, " + frame + ".getBoundingClientRect().height]");
  const double w = size[0].get<double>(), h = size[1].get<double>();
  const auto at = [](double fraction, double length) { return static_cast<int>((fraction - 0.5) * length); };
  page.driver().drag(ui.element(frame), at(x1, w), at(y1, h), at(x2, w), at(y2, h));
  ASSERT_TRUE(ui.click("button('Save Masked Image', " + frame + ")")) << ui.failure();
  ASSERT_TRUE(ui.wait_for("!document.querySelector('[data-testid=masking-surface]')"));
}

TEST(MaskingFlow, ASecondMaskKeepsTheFirst) {
  auto page = std::make_unique<PageDriver>(TESMORA_PATH);
  PageUi ui(page->driver());
  seed_guide(storage_of(*page), kMaskedGuideId, kMaskedTitle, {{"Open the payroll", kWidth, kHeight}});
  const fs::path image =
      storage_of(*page) / "projects" / kMaskedGuideId / "images" / (kMaskedGuideId.substr(0, 24) + "000000000001.png");
  ASSERT_TRUE(fs::is_regular_file(image));
  reload_with_guide(*page, kMaskedTitle);

  open_guide(ui);
  mask_once(*page, ui, 0.1, 0.15, 0.3, 0.4);
  ASSERT_TRUE(eventually([&] { return masked_file(image) == Masked{true, false}; })) << masked_file(image);

  // Leave the guide, come back in the same run and mask another part.
  ASSERT_TRUE(ui.click("button('My Guides')")) << ui.failure();
  open_guide(ui);
  EXPECT_TRUE(ui.wait_for(std::string(kViewerMasked) + " === 'true,false'"))
      << "the reopened guide shows the picture from before its mask";
  mask_once(*page, ui, 0.65, 0.6, 0.9, 0.85);
  ASSERT_TRUE(eventually([&] { return masked_file(image) == Masked{true, true}; })) << masked_file(image);

  // Started again: the viewer and an export show both masks.
  auto session = page->shared_session();
  ASSERT_TRUE(page->quit());
  page = std::make_unique<PageDriver>(TESMORA_PATH, session);
  PageUi again(page->driver());
  open_guide(again);
  EXPECT_TRUE(again.wait_for(std::string(kViewerMasked) + " === 'true,true'"));

  const fs::path target = page->session().home() / "payroll.md";
  auto exported = page->call("export_project_to_markdown", {{"id", kMaskedGuideId}, {"targetPath", target.string()}});
  ASSERT_TRUE(exported.resolved) << exported.error_message;
  int pictures = 0;
  for (const auto& entry : fs::directory_iterator(page->session().home() / "payroll_images")) {
    if (entry.path().extension() != ".png" || entry.path().filename().string().find("step") == std::string::npos)
      continue;
    ++pictures;
    EXPECT_EQ(masked_file(entry.path(), std::nullopt), (Masked{true, true})) << entry.path();
  }
  EXPECT_EQ(pictures, 1);
}

}  // namespace
}  // namespace tesmora::e2e
