// The PDF writer with Debian's chromium: what the browser is allowed to
// load, the page's font in the printed PDF, and a browser that cannot be
// started.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "../exporter/guide_fixture.h"
#include "exporter/pdf/guide_pdf.h"
#include "platform/linux/chromium_devtools.h"

namespace tesmora::exporter::test {
namespace {

namespace fs = std::filesystem;
using platform::Browser;
using platform::BrowserLaunchOptions;
using platform::HeadlessBrowser;

// The real layer, with every request of the browser recorded and its answer
// noted; `executable` replaces the browser's path when set.
class RecordedChromium final : public HeadlessBrowser {
 public:
  Result<BrowserLaunchOptions> default_options() const override {
    auto options = real_->default_options();
    if (options && executable) options->executable = *executable;
    return options;
  }
  Result<std::unique_ptr<Browser>> launch(BrowserLaunchOptions options) override {
    auto serve = options.serve;
    options.serve = [this, serve](const platform::BrowserRequest& r) {
      auto answer = serve(r);
      std::lock_guard lock(mutex_);
      requests.push_back((answer ? "served " : "blocked ") + r.url);
      return answer;
    };
    return real_->launch(std::move(options));
  }
  std::vector<std::string> recorded() {
    std::lock_guard lock(mutex_);
    return requests;
  }

  std::optional<fs::path> executable;
  std::shared_ptr<HeadlessBrowser> real_ = platform::linux_backend::make_chromium_devtools();

 private:
  std::mutex mutex_;
  std::vector<std::string> requests;
};

class PdfWithChromium : public ::testing::Test {
 protected:
  PdfWithChromium() {
    fs::create_directories(tmp());
    if (const char* old = std::getenv("TMPDIR")) old_tmpdir_ = old;
    ::setenv("TMPDIR", tmp().c_str(), 1);
    g.add_step("click", "Click Save", 400, 300);
  }
  ~PdfWithChromium() override {
    if (old_tmpdir_) {
      ::setenv("TMPDIR", old_tmpdir_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  // A temporary folder under a path with a blank, as in a user name with a space.
  fs::path tmp() const { return g.dir / "Jane Doe" / "tmp"; }

  GuideFixture g;
  RecordedChromium chromium;

 private:
  std::optional<std::string> old_tmpdir_;
};

TEST_F(PdfWithChromium, LoadsOnlyItsPageAndFontAndPrintsWithTheFont) {
  g.source.project.title = "Printed guide";
  HtmlExportInput in{.source = g.source};
  in.custom_logo_url = "https://example.com/logo.png";
  const fs::path output = g.dir / "out.pdf";
  auto status = write_guide_pdf(chromium, in, output);
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(read_bytes(output)->substr(0, 5), "%PDF-");
  EXPECT_TRUE(fs::is_empty(tmp())) << "the page's folder and the browser profile are gone";

  const auto requests = chromium.recorded();
  ASSERT_FALSE(requests.empty());
  const std::string page_prefix = "served file://" + (g.dir / "Jane%20Doe" / "tmp").string() + "/tesmora-pdf-";
  EXPECT_EQ(requests[0].rfind(page_prefix, 0), 0u) << requests[0];
  for (const std::string& r : requests) {
    const bool expected =
        r.rfind(page_prefix, 0) == 0 || r.rfind("served https://fonts.googleapis.com/css2?", 0) == 0 ||
        r == "served https://fonts.tesmora.invalid/Outfit-Regular.ttf" || r == "blocked https://example.com/logo.png";
    EXPECT_TRUE(expected) << r;
  }
  EXPECT_NE(std::find(requests.begin(), requests.end(), "served https://fonts.tesmora.invalid/Outfit-Regular.ttf"),
            requests.end());

  std::string fonts;
  FILE* p = ::popen(("pdffonts '" + output.string() + "'").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) fonts += buf;
  ::pclose(p);
  EXPECT_NE(fonts.find("Outfit"), std::string::npos) << fonts;
  // The font file has one weight; the bold heading and step text are drawn
  // emboldened, which the browser writes as a Type 3 face beside it.
  EXPECT_NE(fonts.find("Type 3"), std::string::npos) << "bold is lost:\n" << fonts;

  // The step's picture goes into the PDF as the JPEG the page holds, at the
  // frame's full size. A line: page num type width height color comp bpc enc ...
  std::string images;
  p = ::popen(("pdfimages -list '" + output.string() + "'").c_str(), "r");
  ASSERT_NE(p, nullptr);
  while (std::fgets(buf, sizeof buf, p)) images += buf;
  ::pclose(p);
  bool jpeg_frame = false;
  std::istringstream lines(images);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string page_no, num, type, width, height, color, comp, bpc, enc;
    fields >> page_no >> num >> type >> width >> height >> color >> comp >> bpc >> enc;
    jpeg_frame |= type == "image" && width == "1014" && height == "562" && enc == "jpeg";
  }
  EXPECT_TRUE(jpeg_frame) << images;
}

TEST_F(PdfWithChromium, ABrowserThatCannotStartGivesTheLayersTextAndLeavesNothing) {
  chromium.executable = g.dir / "no-such-chromium";
  auto options = chromium.default_options();
  ASSERT_TRUE(options);
  auto direct = chromium.real_->launch(*options);
  ASSERT_FALSE(direct);

  const fs::path output = g.dir / "out.pdf";
  auto status = write_guide_pdf(chromium, HtmlExportInput{.source = g.source}, output);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), direct.error());
  EXPECT_NE(status.error().find("No such file or directory"), std::string::npos) << status.error();
  EXPECT_FALSE(fs::exists(output));
  EXPECT_TRUE(fs::is_empty(tmp()));
}

}  // namespace
}  // namespace tesmora::exporter::test
