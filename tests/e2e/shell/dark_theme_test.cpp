// The dark theme as WebKit draws it in the program's window: the drop-downs
// (the language in Settings, the preset in "Export Guide") are dark boxes
// with light text, not the toolkit's light native boxes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "e2e/shell/guide_seed.h"
#include "e2e/shell/page_driver.h"
#include "e2e/shell/page_ui.h"
#include "e2e/shell/seeded_page.h"
#include "e2e/shell/x11_windows.h"

namespace tesmora::e2e {
namespace {

// Relative luminance of a pixel, 0 (black) to 1 (white).
double luminance(const Rgba& p) {
  auto channel = [](uint8_t v) {
    double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(p.r) + 0.7152 * channel(p.g) + 0.0722 * channel(p.b);
}

struct Look {
  double background = 1;  // the box's most common luminance (its fill)
  double brightest = 0;   // its lightest pixel (the text)
  double contrast() const { return (brightest + 0.05) / (background + 0.05); }
  // A dark fill with text at least 4.5 : 1 against it.
  bool dark_and_readable() const { return background < 0.1 && contrast() >= 4.5; }
};

std::ostream& operator<<(std::ostream& out, const Look& look) {
  return out << "fill luminance " << look.background << ", text contrast " << look.contrast() << " : 1";
}

Look look_of(const RgbaImage& image) {
  std::vector<int> histogram(101, 0);
  Look look;
  // Inside the border.
  for (uint32_t y = 3; y + 3 < image.height; ++y) {
    for (uint32_t x = 3; x + 3 < image.width; ++x) {
      const double l = luminance(image.at(x, y));
      ++histogram[static_cast<int>(l * 100)];
      look.brightest = std::max(look.brightest, l);
    }
  }
  look.background = (std::max_element(histogram.begin(), histogram.end()) - histogram.begin()) / 100.0;
  return look;
}

// The element as the X server shows it (the web view fills the window at
// one screen pixel per CSS pixel); the window's pixels follow the page a
// frame or more later, so the look is read until it holds.
void expect_dark_box(PageDriver& page, PageUi& ui, const std::string& finder, const char* what) {
  ASSERT_NE(ui.element(finder), "") << what;
  const Json box = ui.value("(() => { const r = (" + finder +
                            ").getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()");
  X11Desktop desktop(page.session().display());
  const auto windows = desktop.shown_windows("Tesmora");
  ASSERT_EQ(windows.size(), 1u);
  const auto window = desktop.geometry(windows[0].id);
  ASSERT_TRUE(window.has_value());
  const Geometry area{window->x + static_cast<int>(box[0].get<double>()) + 1,
                      window->y + static_cast<int>(box[1].get<double>()) + 1,
                      static_cast<int>(box[2].get<double>()) - 2, static_cast<int>(box[3].get<double>()) - 2};
  Look look;
  EXPECT_TRUE(eventually([&] {
    auto pixels = desktop.capture(area);
    if (pixels) look = look_of(*pixels);
    return look.dark_and_readable();
  })) << what
      << " in the dark theme: " << look;
}

TEST(DarkTheme, DropDownsAreDarkWithLightText) {
  PageDriver page(TESMORA_PATH);
  PageUi ui(page.driver());
  const std::string id = "00000000-0000-4000-8000-000000000021";
  seed_guide(storage_of(page), id, "Night shift", {{"Open the rota", 0, 0}});
  reload_with_guide(page, "Night shift");

  ASSERT_TRUE(ui.click("having('aside button', 'Settings')")) << ui.failure();
  ASSERT_TRUE(ui.click("button('Dark')")) << ui.failure();
  ASSERT_TRUE(ui.wait_for("document.documentElement.classList.contains('dark')"));
  expect_dark_box(page, ui, "document.getElementById('settings-language')", "the language drop-down");

  ASSERT_TRUE(ui.click("having('aside button', 'My Guides')")) << ui.failure();
  ASSERT_TRUE(ui.click("having('main tbody tr td', 'Night shift', 'contains')")) << ui.failure();
  ASSERT_TRUE(ui.click("having('main button', 'Export')")) << ui.failure();
  ASSERT_TRUE(ui.shows("#export-modal-title", "Export Guide"));
  expect_dark_box(page, ui, "document.getElementById('export-modal-preset')", "the preset drop-down");
}

}  // namespace
}  // namespace tesmora::e2e
