// The PDF writer with Debian's chromium: what the browser is allowed to
// load, the page's font in the printed PDF, and a browser that cannot be
// started.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../exporter/guide_fixture.h"
#include "exporter/pdf/guide_pdf.h"
#include "recorded_chromium.h"

namespace tesmora::exporter::test {
namespace {

namespace fs = std::filesystem;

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

TEST_F(PdfWithChromium, LoadsOnlyItsPageAndPrintsWithTheFontInEveryWeight) {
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
  // The page and its picture; the logo at a web address is refused, and the
  // font travels in the page.
  for (const std::string& r : requests) {
    EXPECT_TRUE(r.rfind(page_prefix, 0) == 0 || r == "blocked https://example.com/logo.png") << r;
  }

  std::string fonts;
  FILE* p = ::popen(("pdffonts '" + output.string() + "'").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) fonts += buf;
  ::pclose(p);
  // The title, the step text and the step number in their own weights, none
  // of them emboldened by the browser.
  for (const char* face : {"Regular", "ExtraBold", "SemiBold", "Bold"}) {
    EXPECT_TRUE(std::regex_search(fonts, std::regex(std::string(R"(\+Outfit\w*-)") + face + " ")))
        << face << " is lost:\n"
        << fonts;
  }
  EXPECT_EQ(fonts.find("Type 3"), std::string::npos) << fonts;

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
