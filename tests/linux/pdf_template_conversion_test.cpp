/*
 * Converts small handwritten PDFs through the real Chromium layer and checks the PNG that comes
 * back. WatchedChromium stands between the conversion and the browser: it records each requested
 * address, passes the request on, and notes each launched browser so that a test can check none is
 * left behind. minimal_pdf() builds the input and write() stores it. decode_png() then turns the
 * result into pixels whose size and brightness show which page was drawn and at what scale.
 */
#include "commands/pdf_template_conversion.h"

#include <fmt/format.h>
#include <spng.h>

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "commands/pdfjs_assets.h"
#include "linux/browser_processes.h"
#include "platform/linux/chromium_devtools.h"
#include "support/temp_dir.h"

namespace tesmora::commands {
namespace {

using platform::Browser;
using platform::BrowserLaunchOptions;
using platform::HeadlessBrowser;

// The real browser layer, watched: every request the browser made and what
// became of each browser once the conversion returned.
class WatchedChromium final : public HeadlessBrowser {
 public:
  Result<BrowserLaunchOptions> default_options() const override { return real_->default_options(); }
  Result<std::unique_ptr<Browser>> launch(BrowserLaunchOptions options) override {
    // Copied out first, as the wrapper replaces options.serve and still has to call the original.
    // The wrapper holds `this`, so the layer must outlive the browsers it launched.
    auto serve = options.serve;
    options.serve = [this, serve](const platform::BrowserRequest& r) {
      std::lock_guard lock(mutex_);
      requests.push_back(r.url);
      return serve(r);
    };
    auto browser = real_->launch(std::move(options));
    if (browser) leftovers.note(**browser);
    return browser;
  }

  std::vector<std::string> requests;
  platform::Leftovers leftovers;

 private:
  std::shared_ptr<HeadlessBrowser> real_ = platform::linux_backend::make_chromium_devtools();
  std::mutex mutex_;
};

// A PDF written by hand: one page per size (in points), the first page with
// a black square in its top left corner, the others filled black.
std::string minimal_pdf(const std::vector<std::pair<double, double>>& pages) {
  std::vector<std::string> objects;
  std::string kids;
  // Objects 1 and 2 are the catalog and the page tree, then each page takes two numbers: page
  // index 0 is object 3 with its content in 4, index 1 is object 5 with its content in 6.
  for (std::size_t i = 0; i < pages.size(); ++i) kids += fmt::format("{} 0 R ", 3 + 2 * i);
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back(fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, pages.size()));
  for (std::size_t i = 0; i < pages.size(); ++i) {
    auto [w, h] = pages[i];
    // PDF measures from the bottom left, so the first page's square starts at the top edge and has
    // a negative height: on a Letter page it covers 692 to 792 points.
    std::string content = i == 0 ? fmt::format("0 g 0 {} 100 -100 re f", h) : fmt::format("0 g 0 0 {} {} re f", w, h);
    objects.push_back(
        fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {} {}] /Contents {} 0 R >>", w, h, 4 + 2 * i));
    objects.push_back(fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content));
  }
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // The cross-reference table needs the byte position of each object, so it is taken just before
    // the object is appended.
    offsets.push_back(pdf.size());
    pdf += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, objects[i]);
  }
  std::size_t xref = pdf.size();
  pdf += fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects.size() + 1);
  // An entry must be exactly 20 bytes long, hence the ten-digit padding and the blank before the
  // line break.
  for (auto o : offsets) pdf += fmt::format("{:010} 00000 n \n", o);
  pdf += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", objects.size() + 1, xref);
  return pdf;
}

struct Image {
  uint32_t width = 0, height = 0;
  std::vector<unsigned char> rgba;
  // Brightness of the pixel at (x, y), 0 black .. 255 white.
  int gray(uint32_t x, uint32_t y) const {
    const unsigned char* p = &rgba[(y * width + x) * 4];
    return (p[0] + p[1] + p[2]) / 3;
  }
};

// If the header cannot be read, the image stays 0 by 0 with no pixels. Check that `rgba` is not
// empty before calling gray(), which does not check its range.
Image decode_png(const std::string& png) {
  Image img;
  spng_ctx* ctx = spng_ctx_new(0);
  spng_set_png_buffer(ctx, png.data(), png.size());
  spng_ihdr ihdr{};
  if (spng_get_ihdr(ctx, &ihdr) == 0) {
    img.width = ihdr.width;
    img.height = ihdr.height;
    size_t size = 0;
    spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size);
    img.rgba.resize(size);
    spng_decode_image(ctx, img.rgba.data(), size, SPNG_FMT_RGBA8, 0);
  }
  spng_ctx_free(ctx);
  return img;
}

std::string write(const test::TempDir& dir, const std::string& name, const std::string& bytes) {
  auto path = dir / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

void expect_only_pdfjs_requested(const WatchedChromium& layer) {
  for (const auto& url : layer.requests)
    EXPECT_TRUE(url == kPdfjsMainUrl || url == kPdfjsWorkerUrl) << "the browser asked for " << url;
}

TEST(PdfTemplateConversion, RendersTheFirstPageAtTwiceItsSize) {
  struct Case {
    std::string name;
    std::vector<std::pair<double, double>> pages;
    uint32_t width, height;
  };
  // Twice the size in points with the fraction cut off: for A4, 595.28 gives 1190.56 and so 1190,
  // and 841.89 gives 1683.78 and so 1683.
  const std::vector<Case> cases{
      {"A4", {{595.28, 841.89}}, 1190, 1683},
      {"Letter", {{612, 792}}, 1224, 1584},
      {"three pages, first is Letter", {{612, 792}, {595.28, 841.89}, {300, 300}}, 1224, 1584},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    WatchedChromium layer;
    auto png = render_pdf_first_page(layer, write(dir, "t.pdf", minimal_pdf(c.pages)));
    ASSERT_TRUE(png.ok()) << c.name << ": " << png.error();
    Image img = decode_png(*png);
    EXPECT_EQ(img.width, c.width) << c.name;
    EXPECT_EQ(img.height, c.height) << c.name;
    // Page 1 drew its square top left and left the rest white; the later,
    // all-black pages were not drawn.
    ASSERT_FALSE(img.rgba.empty());
    // At two pixels per point the square is 200 pixels wide, so (20, 20) lies well inside it and
    // the middle of the page well outside.
    EXPECT_LT(img.gray(20, 20), 64) << c.name;
    EXPECT_GT(img.gray(img.width / 2, img.height / 2), 192) << c.name;
    layer.leftovers.expect_none();
    expect_only_pdfjs_requested(layer);
    // Without this, the check of the addresses would also pass if no request had been recorded.
    EXPECT_FALSE(layer.requests.empty());
  }
}

TEST(PdfTemplateConversion, ANonPdfFileFailsAndTheBrowserIsClosed) {
  test::TempDir dir;
  WatchedChromium layer;
  // The name ends in .pdf but the content is plain text, so the failure has to come from reading
  // the file.
  auto png = render_pdf_first_page(layer, write(dir, "letter.pdf", "this is not a PDF"));
  ASSERT_FALSE(png.ok());
  EXPECT_EQ(png.error().rfind("Failed to render PDF via pdf.js: ", 0), 0u) << png.error();
  layer.leftovers.expect_none();
  expect_only_pdfjs_requested(layer);
}

}  // namespace
}  // namespace tesmora::commands
