// export_project_to_pdf through tesmora-cmd with Debian's chromium: A4 pages
// with the template's bands on every one of them, two exports at once, and
// nothing left in the temporary folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "images/decode.h"
#include "seeded_guides.h"

namespace tesmora::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kLong = "6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b";
const std::string kShort = "0f8fad5b-d9cb-469f-a165-70867728950e";

class PdfExport : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<SeedStep> steps;
    for (int i = 0; i < 6; ++i) steps.push_back({"click", "Step " + std::to_string(i + 1), 1280, 720, "Details"});
    seed_guide(env, kLong, "Long guide", steps, "Six steps over several pages");
    seed_guide(env, kShort, "Short guide", {{"click", "Only step", 640, 480, std::nullopt}});
    template_path = write_band_template(env);
    fs::create_directories(out());
    fs::create_directories(tmp());
    if (const char* old = std::getenv("TMPDIR")) old_tmpdir = old;
    ::setenv("TMPDIR", tmp().c_str(), 1);  // the driver inherits it
  }
  void TearDown() override {
    if (old_tmpdir) {
      ::setenv("TMPDIR", old_tmpdir->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

  fs::path out() const { return env.root() / "out"; }
  fs::path tmp() const { return env.root() / "tmp"; }

  Json args(const std::string& id, const fs::path& target) const {
    return {{"id", id}, {"targetPath", target.string()}, {"brandingPreset", band_preset(template_path)}};
  }

  CmdEnv env;
  std::string template_path;
  std::optional<std::string> old_tmpdir;
};

struct Pages {
  int count = 0;
  std::string size;
};

Pages pdf_pages(const fs::path& pdf) {
  std::string info;
  EXPECT_EQ(run_program({"pdfinfo", pdf.string()}, &info), 0) << info;
  Pages p;
  std::smatch m;
  if (std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)"))) p.count = std::stoi(m[1]);
  if (std::regex_search(info, m, std::regex("Page size:\\s+(.*)"))) p.size = m[1];
  return p;
}

bool near(Rgba got, Rgba want) {
  return std::abs(got.r - want.r) < 40 && std::abs(got.g - want.g) < 40 && std::abs(got.b - want.b) < 40;
}

TEST_F(PdfExport, TwoExportsAtOnceGiveA4PagesWithTheBandsOnEveryPage) {
  const fs::path long_pdf = out() / "long.pdf", short_pdf = out() / "short.pdf";
  auto r = env.run({call(1, "export_project_to_pdf", args(kLong, long_pdf)),
                    call(2, "export_project_to_pdf", args(kShort, short_pdf))});
  EXPECT_EQ(r.ok(1), nullptr);
  EXPECT_EQ(r.ok(2), nullptr);
  EXPECT_NE(r.stderr_text.find("Exporting with PDF template: " + template_path + "\n"), std::string::npos)
      << r.stderr_text;
  auto progress = event_payloads(r, "export_progress");
  EXPECT_EQ(progress.size(), 7u);
  EXPECT_EQ(*std::max_element(progress.begin(), progress.end()), 0.99f);
  EXPECT_TRUE(fs::is_empty(tmp())) << "page folders and browser profiles are removed";

  const Pages short_pages = pdf_pages(short_pdf);
  EXPECT_EQ(short_pages.count, 1);
  EXPECT_EQ(short_pages.size, "594.96 x 841.92 pts (A4)");
  const Pages pages = pdf_pages(long_pdf);
  EXPECT_EQ(pages.size, "594.96 x 841.92 pts (A4)");
  ASSERT_GE(pages.count, 2);

  const fs::path images = env.root() / "pages";
  fs::create_directories(images);
  ASSERT_EQ(run_program({"pdftoppm", "-r", "20", "-png", long_pdf.string(), (images / "page").string()}), 0);
  int seen = 0;
  for (const auto& entry : fs::directory_iterator(images)) {
    auto page = images::decode_image_file(entry.path());
    ASSERT_TRUE(page) << entry.path();
    ++seen;
    const uint32_t w = page->width, h = page->height;
    // The template's red header band and blue footer band, clear of content.
    for (uint32_t x : {w / 10, w / 2, w - w / 10}) {
      EXPECT_TRUE(near(page->at(x, h * 6 / 100), {220, 20, 20, 255})) << entry.path() << " x " << x;
      EXPECT_TRUE(near(page->at(x, h - h / 100 - 1), {20, 20, 220, 255})) << entry.path() << " x " << x;
    }
    // The page between the bands is the template's white, not a printed colour.
    EXPECT_TRUE(near(page->at(2, h / 2), {255, 255, 255, 255})) << entry.path();
  }
  EXPECT_EQ(seen, pages.count);
}

// Steps with four lines of description fill a page two at a time with too
// little room left for the closing line; it goes to the page of the last
// step instead of a page of its own. An odd and an even count of steps.
TEST_F(PdfExport, NoPageHoldsOnlyTheClosingLine) {
  const std::string description = "Line one of the description\nline two\nline three\nline four";
  std::vector<std::string> lines;
  std::vector<fs::path> pdfs;
  for (int n : {10, 11}) {
    const std::string id = "1f8fad5b-d9cb-469f-a1" + std::to_string(n) + "-70867728950e";
    std::vector<SeedStep> steps;
    for (int i = 0; i < n; ++i)
      steps.push_back({"click", "Click button " + std::to_string(i + 1), 1280, 720, description});
    seed_guide(env, id, "Guide of " + std::to_string(n), steps);
    pdfs.push_back(out() / (std::to_string(n) + ".pdf"));
    lines.push_back(call(n, "export_project_to_pdf", {{"id", id}, {"targetPath", pdfs.back().string()}}));
  }
  auto r = env.run(lines);
  for (const fs::path& pdf : pdfs) {
    const int pages = pdf_pages(pdf).count;
    ASSERT_GE(pages, 5) << pdf;
    for (int page = 1; page <= pages; ++page) {
      const std::string p = std::to_string(page);
      std::string text;
      ASSERT_EQ(run_program({"pdftotext", "-f", p, "-l", p, pdf.string(), "-"}, &text), 0);
      EXPECT_NE(text.find("Click button"), std::string::npos) << pdf << " page " << page << ":\n" << text;
    }
  }
}

TEST_F(PdfExport, RefusalsBeforeTheBrowserStarts) {
  auto r =
      env.run({call(1, "export_project_to_pdf", {{"id", "nope"}, {"targetPath", "x.pdf"}}),
               call(2, "export_project_to_pdf", {{"id", kShort}, {"targetPath", " "}}),
               call(3, "export_project_to_pdf", {{"id", kShort}, {"targetPath", (out() / "absent/x.pdf").string()}})});
  EXPECT_EQ(r.error(1), "Invalid identifier format.");
  EXPECT_EQ(r.error(2), "Path cannot be empty.");
  EXPECT_EQ(r.error(3), "Failed to write PDF at " + (out() / "absent/x.pdf").string() + ": No such file or directory");
  EXPECT_TRUE(fs::is_empty(tmp()));
}

// Readers show the document's title in their title bar: the plain text of
// the guide's title, never its Markdown.
TEST_F(PdfExport, TheDocumentTitleIsTheGuidesPlainTitle) {
  const std::string id = "2b7e1516-28ae-4d2a-a6f7-15884d09cf4f";
  seed_guide(env, id, "Q3/Q4 [report](https://example.com)", {{"click", "Only step", 320, 200, std::nullopt}});
  const fs::path pdf = out() / "titled.pdf";
  auto r = env.run({call(1, "export_project_to_pdf", {{"id", id}, {"targetPath", pdf.string()}})});
  ASSERT_EQ(r.ok(1), nullptr) << r.stderr_text;
  std::string info;
  ASSERT_EQ(run_program({"pdfinfo", pdf.string()}, &info), 0) << info;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(info, m, std::regex("Title:\\s+(.*)"))) << info;
  EXPECT_EQ(m[1].str(), "Q3/Q4 report - Tesmora");
}

// The printed cards' soft shadows are drawn as sharp layers rather than as
// the browser's blurred pictures. The pages must look as the blurred ones
// do, with the default look and under custom CSS; custom CSS that sets a
// shadow of its own keeps it (here: the blurred one back). A page without
// the shadows is told apart, so the comparison sees a lost shadow.
TEST_F(PdfExport, PrintedShadowsLookLikeTheBlurredOnes) {
  const std::string blurred =
      ".step { box-shadow: 0 4px 6px -1px rgba(0, 0, 0, 0.1), 0 2px 4px -1px rgba(0, 0, 0, 0.06); }";
  const std::string custom = ".step { border-radius: 0; background: #fff7ed; border-color: #fdba74; }";
  // The pages of the long guide printed under `css`, each decoded.
  auto pages_under = [&](const std::string& css, const std::string& name) {
    const fs::path pdf = out() / (name + ".pdf");
    // The footer names the minute of the export, which two exports may not share.
    const std::string css_of_the_case = "footer { visibility: hidden; }\n" + css;
    // Two runs: the calls of one run may be answered in any order.
    EXPECT_EQ(env.run({call(1, "set_setting", {{"key", "custom_css"}, {"value", css_of_the_case}})}).ok(1), nullptr);
    auto r = env.run({call(1, "export_project_to_pdf", {{"id", kLong}, {"targetPath", pdf.string()}})});
    EXPECT_EQ(r.ok(1), nullptr) << r.stderr_text;
    const fs::path folder = env.root() / ("pages-" + name);
    fs::create_directories(folder);
    EXPECT_EQ(run_program({"pdftoppm", "-r", "100", "-png", pdf.string(), (folder / "page").string()}), 0);
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<RgbaImage> pages;
    for (const auto& file : files) pages.push_back(images::decode_image_file(file).value());
    return pages;
  };
  // The largest difference of a colour channel over all pages.
  auto largest_difference = [](const std::vector<RgbaImage>& a, const std::vector<RgbaImage>& b) {
    EXPECT_EQ(a.size(), b.size());
    int largest = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
      EXPECT_EQ(a[i].width, b[i].width);
      EXPECT_EQ(a[i].height, b[i].height);
      for (uint32_t y = 0; y < std::min(a[i].height, b[i].height); ++y)
        for (uint32_t x = 0; x < std::min(a[i].width, b[i].width); ++x) {
          const Rgba p = a[i].at(x, y), q = b[i].at(x, y);
          largest = std::max({largest, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
        }
    }
    return largest;
  };
  constexpr int kTolerance = 12;  // of 255; the layers differ by 5 to 9, the corners most
  const auto printed = pages_under("", "printed");
  EXPECT_LE(largest_difference(printed, pages_under(blurred, "blurred")), kTolerance);
  EXPECT_GT(largest_difference(printed, pages_under(".step { box-shadow: none; }", "none")), 20);
  EXPECT_LE(largest_difference(pages_under(custom, "custom"), pages_under(custom + blurred, "custom-blurred")),
            kTolerance);
}

}  // namespace
}  // namespace tesmora::e2e
