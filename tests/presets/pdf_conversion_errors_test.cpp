/*
 * Checks the embedded pdf.js files and the turning of a PDF's first page into PNG bytes, with a
 * fake browser in place of a real one. The conversion launches, opens a tab, loads a blank page,
 * then evaluates a loader script and a render script. The PDF travels to the page as base64 inside
 * the render script, and the picture comes back as a data URL. Failing at each step in turn shows
 * the error text and that no browser or tab stays open.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "commands/pdf_template_conversion.h"
#include "commands/pdfjs_assets.h"
#include "platform/testing/fake_headless_browser.h"
#include "support/temp_dir.h"
#include "util/base64.h"
#include "util/hash.h"

namespace tesmora::commands {
namespace {

using platform::Json;
using platform::testing::FakeHeadlessBrowser;

// Encodes the raw digest, not its hex form: 48 bytes become 64 base64 characters without padding.
// The view points into d, which lives until the encoding is done.
std::string sha384_base64(std::string_view bytes) {
  auto d = sha384(bytes);
  return base64_encode(std::string_view(reinterpret_cast<const char*>(d.data()), d.size()));
}

TEST(PdfjsAssets, TheEmbeddedFilesMatchTheirPinnedDigests) {
  // Replacing an embedded file without updating its pinned digest fails here.
  EXPECT_EQ(sha384_base64(pdfjs_file("pdf.min.mjs")), kPdfjsMainSha384);
  EXPECT_EQ(sha384_base64(pdfjs_file("pdf.worker.min.mjs")), kPdfjsWorkerSha384);
  auto served = serve_pdfjs({std::string(kPdfjsWorkerUrl), "GET", "Fetch"});
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(served->body, pdfjs_file("pdf.worker.min.mjs"));
  // These differ from a served address in file name, host or scheme, so a match on part of the URL
  // is not enough.
  for (const std::string url : {"https://pdfjs.tesmora.invalid/other.js", "https://example.org/pdf.min.mjs",
                                "http://pdfjs.tesmora.invalid/pdf.min.mjs"}) {
    EXPECT_FALSE(serve_pdfjs({url, "GET", "Script"}).has_value()) << url;
  }
  // The address is a known one; the method alone causes the refusal.
  EXPECT_FALSE(serve_pdfjs({std::string(kPdfjsMainUrl), "POST", "Fetch"}).has_value());
}

// script prepares the fake so that one step fails or gives a bad answer. want must not be empty,
// because the loop looks at its last character.
struct Case {
  std::string name;
  std::function<void(FakeHeadlessBrowser&)> script;
  std::string want;  // the whole error, or its start when it ends with "*"
};

TEST(PdfTemplateConversion, EachStepFailsWithItsText) {
  test::TempDir dir;
  const std::string pdf = (dir / "t.pdf").string();
  std::ofstream(pdf) << "%PDF-1.4";
  // The loader answers first, then the render script.
  auto answers = [](Result<Json> loader, Result<Json> render) {
    // Both closures copy the two answers, since they are called after answers has returned and its
    // parameters are gone.
    return [=](FakeHeadlessBrowser& b) {
      b.on_evaluate = [=](std::string_view expression) {
        // The render script is recognised by the word "getDocument". If the loader script ever
        // contained it, the loader would get the wrong answer.
        return expression.find("getDocument") == std::string_view::npos ? loader : render;
      };
    };
  };
  const Json loaded = "pdf.js loaded";
  // The cases follow the order of the conversion, so each one needs the steps before it to work. A
  // launch error is passed on unchanged, while the other browser steps put their own words in
  // front. An answer that is not text, such as 5 or null, counts as no data URL; one without a
  // comma has no data part to decode.
  const std::vector<Case> cases{
      {"options", [](auto& b) { b.fail_options = "no chromium"; },
       "Failed to launch browser for conversion: no chromium"},
      {"launch", [](auto& b) { b.fail_launch = "spawn failed"; }, "spawn failed"},
      {"tab", [](auto& b) { b.fail_new_tab = "x"; }, "Failed to create tab: x"},
      {"navigate", [](auto& b) { b.fail_navigate = "x"; }, "Failed to load blank page: x"},
      {"wait", [](auto& b) { b.fail_wait = "x"; }, "Failed to navigate: x"},
      {"loader", answers(err("Failed to load pdf.js"), Json()), "Failed to inject pdf.js: Failed to load pdf.js"},
      {"render", answers(loaded, err("InvalidPDFException")), "Failed to render PDF via pdf.js: InvalidPDFException"},
      {"no text", answers(loaded, Json(5)), "Failed to get data URL from canvas"},
      {"undefined", answers(loaded, Json()), "Failed to get data URL from canvas"},
      {"no comma", answers(loaded, Json("data:image/png;base64")), "Invalid data URL"},
      {"bad base64", answers(loaded, Json("data:image/png;base64,@@@@")),
       "Failed to decode canvas base64: Invalid symbol*"},
  };
  for (const auto& c : cases) {
    auto layer = std::make_shared<FakeHeadlessBrowser>();
    c.script(*layer);
    auto r = render_pdf_first_page(*layer, pdf);
    ASSERT_FALSE(r.ok()) << c.name;
    if (c.want.back() == '*') {
      EXPECT_EQ(r.error().rfind(c.want.substr(0, c.want.size() - 1), 0), 0u) << c.name << ": " << r.error();
    } else {
      EXPECT_EQ(r.error(), c.want) << c.name;
    }
    // Whatever was opened before the failing step must be closed again, also on the early returns.
    EXPECT_EQ(layer->live_browsers(), 0) << c.name;
    EXPECT_EQ(layer->live_tabs(), 0) << c.name;
  }
}

TEST(PdfTemplateConversion, AnswersTheDecodedCanvasAndRefusesOversizedFiles) {
  test::TempDir dir;
  const std::string pdf = (dir / "t.pdf").string();
  std::ofstream(pdf) << "%PDF-1.4";
  auto layer = std::make_shared<FakeHeadlessBrowser>();
  std::string render_script;
  layer->on_evaluate = [&](std::string_view e) -> Result<Json> {
    if (e.find("getDocument") == std::string_view::npos) return Json("pdf.js loaded");
    render_script = std::string(e);
    return Json("data:image/png;base64," + base64_encode("PNGBYTES"));
  };
  auto r = render_pdf_first_page(*layer, pdf);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, "PNGBYTES");
  // Shows that the file's content reached the page, not just its path.
  EXPECT_NE(render_script.find(base64_encode("%PDF-1.4")), std::string::npos);
  EXPECT_EQ(layer->calls().front(), "launch");
  // The blank page comes third in the call list; the entry between it and the launch is not
  // checked.
  EXPECT_EQ(layer->calls()[2], "navigate about:blank");

  const auto big = dir / "big.pdf";
  std::ofstream(big).close();
  // Grows the empty file to one byte over the limit without writing the content out, so the test
  // stays quick.
  std::filesystem::resize_file(big, kMaxPdfTemplateBytes + 1);
  auto refused = render_pdf_first_page(*layer, big.string());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "The PDF file is larger than 64 MiB.");
  EXPECT_EQ(layer->live_browsers(), 0);

  auto missing = render_pdf_first_page(*layer, (dir / "missing.pdf").string());
  ASSERT_FALSE(missing.ok());
  // A file that cannot be read gives the system's own text, without a prefix.
  EXPECT_EQ(missing.error(), "No such file or directory");
}

}  // namespace
}  // namespace tesmora::commands
