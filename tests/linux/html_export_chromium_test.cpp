// The exported HTML page opened in Debian's chromium with every request it
// makes recorded and refused: it asks for nothing, and its text is drawn in
// the Outfit font it carries.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../exporter/guide_fixture.h"
#include "exporter/html/guide_html.h"
#include "exporter/pdf/guide_pdf.h"
#include "recorded_chromium.h"
#include "util/base64.h"

namespace tesmora::exporter::test {
namespace {

namespace fs = std::filesystem;

// Once the page's fonts are ready: the Outfit faces its text made the
// browser load, the family each element is set in, and for each weight how
// the element's text is drawn in the page's font against the same text in
// the font package's own file of that face and in the system's sans-serif
// font (pixels that differ, and the widths of the text).
constexpr std::string_view kLooks = R"JS((async () => {
  await document.fonts.ready;
  const out = { families: {}, weights: [], drawn: {} };
  for (const face of document.fonts) {
    if (face.family.replaceAll('"', '') === 'Outfit' && face.status === 'loaded') out.weights.push(face.weight);
  }
  out.weights = [...new Set(out.weights)].sort();
  const references = REFERENCES;
  for (const [weight, base64] of Object.entries(references)) {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const face = new FontFace('Outfit reference', bytes.buffer, { weight });
    await face.load();
    document.fonts.add(face);
  }
  const elements = { 400: 'footer p', 600: '.step-instruction', 700: '.step-number', 800: 'h1' };
  const pixels = (font, text) => {
    const canvas = document.createElement('canvas');
    canvas.width = 900;
    canvas.height = 80;
    const context = canvas.getContext('2d');
    context.font = font;
    context.fillText(text, 10, 55);
    return { data: context.getImageData(0, 0, 900, 80).data, width: context.measureText(text).width };
  };
  const differing = (a, b) => {
    let n = 0;
    for (let i = 3; i < a.length; i += 4) if (a[i] !== b[i]) ++n;
    return n;
  };
  for (const [weight, selector] of Object.entries(elements)) {
    const element = document.querySelector(selector);
    out.families[selector] = getComputedStyle(element).fontFamily;
    const text = `${element.textContent.trim()} Outfit`;
    const page = pixels(`${weight} 40px Outfit`, text);
    const reference = pixels(`${weight} 40px 'Outfit reference'`, text);
    const fallback = pixels(`${weight} 40px sans-serif`, text);
    out.drawn[weight] = {
      text,
      inked: differing(page.data, new Uint8ClampedArray(page.data.length)),
      fromReference: differing(page.data, reference.data),
      fromFallback: differing(page.data, fallback.data),
      widths: [page.width, reference.width, fallback.width],
    };
  }
  return out;
})())JS";

TEST(HtmlExportInChromium, AsksForNothingAndIsSetInItsOwnOutfit) {
  GuideFixture g;
  g.source.project.title = "Quarterly report";
  g.source.project.description = "Closing the books";
  g.add_step("click", "Click Save", 320, 200).description = "Check the total";
  g.add_step("information", "Read the note");
  const fs::path page = g.dir / "guide.html";
  write_bytes(page, render_guide_html(HtmlExportInput{.source = g.source}));

  // The font package's own files of the four faces, for the comparison.
  std::string references = "{";
  for (const char* weight : {"400", "600", "700", "800"}) {
    auto woff2 = read_bytes(fs::path(TESMORA_SOURCE_DIR) / "ui/node_modules/@fontsource/outfit/files" /
                            (std::string("outfit-latin-") + weight + "-normal.woff2"));
    ASSERT_TRUE(woff2) << weight;
    references +=
        std::string(references.size() > 1 ? "," : "") + "\"" + weight + "\": \"" + base64_encode(*woff2) + "\"";
  }
  references += "}";
  std::string looks(kLooks);
  looks.replace(looks.find("REFERENCES"), 10, references);

  RecordedChromium chromium;
  auto options = chromium.default_options();
  ASSERT_TRUE(options) << options.error();
  const std::string url = file_url(page);
  // Only the page itself is answered; anything else it asked for would be
  // recorded as refused.
  options->serve = [&](const platform::BrowserRequest& r) -> std::optional<platform::BrowserResponse> {
    if (r.url != url) return std::nullopt;
    return platform::BrowserResponse{.status = 200, .content_type = "text/html", .body = *read_bytes(page)};
  };
  auto browser = chromium.launch(std::move(*options));
  ASSERT_TRUE(browser) << browser.error();
  auto tab = (*browser)->new_tab();
  ASSERT_TRUE(tab) << tab.error();
  ASSERT_TRUE((*tab)->navigate(url));
  ASSERT_TRUE((*tab)->wait_until_navigated());
  auto seen = (*tab)->evaluate(looks, true);
  ASSERT_TRUE(seen) << seen.error();
  const platform::Json& result = *seen;

  EXPECT_EQ(chromium.recorded(), std::vector<std::string>{"served " + url});
  for (const auto& [selector, family] : result["families"].items()) {
    EXPECT_EQ(family.get<std::string>().rfind("Outfit,", 0), 0u) << selector << ": " << family;
  }
  EXPECT_EQ(result["weights"], (platform::Json{"400", "600", "700", "800"}));
  for (const auto& [weight, drawn] : result["drawn"].items()) {
    SCOPED_TRACE(weight + ": " + drawn.dump());
    EXPECT_GT(drawn["inked"].get<int>(), 100);
    EXPECT_EQ(drawn["fromReference"], 0);
    EXPECT_GT(drawn["fromFallback"].get<int>(), 100);
    const auto& widths = drawn["widths"];
    EXPECT_EQ(widths[0], widths[1]);
    EXPECT_NE(widths[0], widths[2]);
  }
}

}  // namespace
}  // namespace tesmora::exporter::test
