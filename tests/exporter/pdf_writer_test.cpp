// The PDF writer against a scripted browser: the order of the browser
// operations, the print settings, every failure's text, and that nothing is
// left behind (browser, tab, temporary folder, output file) on any way out.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "exporter/pdf/guide_pdf.h"
#include "guide_fixture.h"
#include "platform/testing/fake_headless_browser.h"
#include "support/tmpdir_scope.h"

namespace tesmora::exporter::test {
namespace {

namespace fs = std::filesystem;
using platform::testing::FakeHeadlessBrowser;

// Gives each test a one-step guide, a temporary folder of its own and a scripted browser.
// GoogleTest builds a new fixture for every test, so neither files nor recorded calls carry over
// between tests; the tests that loop over rows replace the browser themselves.
class PdfWriter : public ::testing::Test {
 protected:
  // The system's temporary folder is an empty folder of the test.
  PdfWriter() : tmpdir_(g.dir / "tmp") {
    fs::create_directories(g.dir / "tmp");
    // The guide starts with one step, and the time limit test counts on it.
    g.add_step("click", "Click Save", 320, 200);
  }

  // Runs the whole export on the current browser, so replacing the member between two calls is
  // enough to start afresh.
  Status write(const fs::path& output) {
    HtmlExportInput in{.source = g.source};
    return write_guide_pdf(*browser, in, output);
  }

  // Shows whether the writer removed its working folder, as that is created below this one.
  bool tmp_is_empty() const { return fs::is_empty(g.dir / "tmp"); }

  // Must stay declared before tmpdir_, which is built from its folder. Members are destroyed in
  // reverse, so the folder scope also ends before the fixture does.
  GuideFixture g;
  tesmora::test::TmpdirScope tmpdir_;
  std::shared_ptr<FakeHeadlessBrowser> browser = std::make_shared<FakeHeadlessBrowser>();
};

// Follows one successful export from launch to clean-up. The fake hands back fixed bytes instead
// of a real PDF, so the output file must hold exactly these, and the recorded calls show the order
// of the steps.
TEST_F(PdfWriter, PrintsThePageFileAndWritesTheBytes) {
  platform::Json params;
  // Keeps the settings for the comparison below, which runs only after the export has returned.
  browser->on_print = [&](const platform::Json& p) -> Result<std::string> {
    params = p;
    return std::string("%PDF-1.7 fake");
  };
  const fs::path output = g.dir / "out.pdf";
  ASSERT_TRUE(write(output));
  EXPECT_EQ(*read_bytes(output), "%PDF-1.7 fake");
  // No margins and no browser header or footer, with the page size taken from the page's own CSS,
  // so the layout is left to the HTML. The whole object is compared, so an added setting fails as
  // well.
  EXPECT_EQ(params, (platform::Json{{"marginTop", 0},
                                    {"marginBottom", 0},
                                    {"marginLeft", 0},
                                    {"marginRight", 0},
                                    {"printBackground", true},
                                    {"preferCSSPageSize", true},
                                    {"displayHeaderFooter", false}}));
  auto calls = browser->calls();
  // Checked with ASSERT because the lines below index the list.
  ASSERT_EQ(calls.size(), 10u);
  EXPECT_EQ(calls[0], "launch");
  EXPECT_EQ(calls[1], "new_tab");
  EXPECT_EQ(calls[2], "set_default_background_color");
  // rfind with position 0 tests for a prefix. The folder's full name is not checked, only how it
  // begins and, in the next line, the 12 characters of the file name with its slash.
  EXPECT_EQ(calls[3].rfind("navigate file://" + (g.dir / "tmp").string() + "/tesmora-pdf-", 0), 0u) << calls[3];
  EXPECT_EQ(calls[3].substr(calls[3].size() - 12), "/export.html");
  EXPECT_EQ(calls[4], "wait_until_navigated");
  // The background colour is set twice, before the navigation and again once it has finished, and
  // both calls come before printing.
  EXPECT_EQ(calls[5], "set_default_background_color");
  EXPECT_EQ(calls[6], "evaluate") << "waits for the font and the pictures";
  EXPECT_EQ(calls[7], "print_to_pdf");
  // The tab is closed before the browser that owns it.
  EXPECT_EQ(calls[8], "close_tab");
  EXPECT_EQ(calls[9], "close_browser");
  EXPECT_TRUE(tmp_is_empty());
}

// The browser's life limit grows with the guide, from the layer's own.
TEST_F(PdfWriter, ALongerGuideGivesTheBrowserMoreTime) {
  browser->on_print = [](const platform::Json&) -> Result<std::string> { return std::string("%PDF"); };
  // Read from the browser layer, so the test holds whatever that default is.
  const auto base = browser->default_options()->timeout;
  ASSERT_TRUE(write(g.dir / "one.pdf"));
  // Saved before the second export, whose launch replaces the value.
  const auto one = browser->launch_timeout();
  // Nine more steps make ten, so the second limit must be the base plus ten shares: the time grows
  // with the total and the base counts once.
  for (int i = 0; i < 9; ++i) g.add_step("click", "Click Next", 32, 20);
  ASSERT_TRUE(write(g.dir / "ten.pdf"));
  EXPECT_EQ(one, base + kBrowserTimePerStep);
  EXPECT_EQ(browser->launch_timeout(), base + 10 * kBrowserTimePerStep);
}

// A guide beyond the steps or the text a PDF is printed for is refused
// before the browser starts; one at the bounds is printed.
TEST_F(PdfWriter, AGuideLargerThanAPdfIsMadeForIsRefusedBeforeTheBrowserStarts) {
  browser->on_print = [](const platform::Json&) -> Result<std::string> { return std::string("%PDF"); };
  const std::string others = " Export it as Word, HTML or Markdown, or split it into shorter guides.";
  struct Row {
    std::string name;
    std::size_t steps;
    std::size_t chars_per_step;  // of instruction and of description each
    std::string error;           // empty: printed
  };
  // The step rows carry no instruction or description, so only the count can refuse them. The text
  // rows use 100 steps with two texts each, 200 texts in all. With the limit of 1,000,000 named in
  // the message, 4,999 characters each make 999,800 and pass, and 5,001 each make 1,000,200 and
  // are refused.
  const std::vector<Row> rows = {
      {"most steps", kMaxPdfSteps, 0, ""},
      {"a step more", kMaxPdfSteps + 1, 0,
       "This guide has 1,001 steps, more than the 1,000 a PDF is made for." + others},
      {"most text", 100, (kMaxPdfTextChars - 200) / 200, ""},
      {"more text", 100, kMaxPdfTextChars / 200 + 1,
       "This guide holds more than 1,000,000 characters of text, more than a PDF is made for." + others},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A new browser for each row, so an empty call list below speaks for this row alone.
    browser = std::make_shared<FakeHeadlessBrowser>();
    browser->on_print = [](const platform::Json&) -> Result<std::string> { return std::string("%PDF"); };
    g.source.steps.clear();
    for (std::size_t i = 0; i < row.steps; ++i) {
      Step s;
      // Adding to a twelve-digit number keeps the last group twelve digits long, so each id has
      // the shape of a UUID and differs from the others.
      s.id = "00000000-0000-4000-8000-" + std::to_string(100000000000 + i);
      s.project_id = g.source.project.id;
      // The order counts from 1, the loop from 0.
      s.order_index = static_cast<int32_t>(i) + 1;
      s.action_type = "information";
      s.instruction_raw = std::string(row.chars_per_step, 'x');
      s.description = std::string(row.chars_per_step, 'y');
      s.image_path = "NONE";
      g.source.steps.push_back(std::move(s));
    }
    const fs::path output = g.dir / (row.name + ".pdf");
    const auto status = write(output);
    if (row.error.empty()) {
      EXPECT_TRUE(status) << status.error();
    } else {
      ASSERT_FALSE(status);
      EXPECT_EQ(status.error(), row.error);
      // No call at all, not even a launch, so the size is checked before any browser work.
      EXPECT_TRUE(browser->calls().empty());
      EXPECT_FALSE(fs::exists(output));
    }
  }
}

// The rows follow the export from start to end, each failing one stage later than the one before.
// The text names the stage, except that a launch error is passed on as it came. A failed wait and
// a failed evaluation share the same prefix.
TEST_F(PdfWriter, EveryFailureHasItsTextAndLeavesNothingBehind) {
  struct Row {
    std::function<void(FakeHeadlessBrowser&)> arrange;
    std::string error;
    // Set by the last row alone: there printing succeeds and only saving fails, because the writer
    // does not create the output's folder.
    bool output_in_missing_folder = false;
  };
  // The row with the empty function changes nothing on the fake, so printing itself fails, with
  // the fake's own message for a missing print script.
  const std::vector<Row> rows = {
      {[](auto& b) { b.fail_options = "no browser found"; }, "Failed to launch headless browser: no browser found"},
      {[](auto& b) { b.fail_launch = "Failed to start browser: gone"; }, "Failed to start browser: gone"},
      {[](auto& b) { b.fail_new_tab = "target closed"; }, "Failed to create new tab: target closed"},
      {[](auto& b) { b.fail_navigate = "net::ERR_FILE_NOT_FOUND"; },
       "Failed to navigate to HTML: net::ERR_FILE_NOT_FOUND"},
      {[](auto& b) { b.fail_wait = "Browser timed out after 120 s"; },
       "Failed to navigate: Browser timed out after 120 s"},
      {[](auto& b) {
         b.on_evaluate = [](std::string_view) -> Result<platform::Json> { return err("Browser closed"); };
       },
       "Failed to navigate: Browser closed"},
      {[](auto&) {}, "Failed to print to PDF: printing is not scripted"},
      {[](auto& b) { b.on_print = [](const platform::Json&) -> Result<std::string> { return std::string("%PDF"); }; },
       "No such file or directory", true},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    // Live browsers and tabs are counted per fake, so a new one ties the counts below to this row.
    browser = std::make_shared<FakeHeadlessBrowser>();
    rows[i].arrange(*browser);
    const fs::path output = rows[i].output_in_missing_folder ? g.dir / "missing" / "out.pdf" : g.dir / "out.pdf";
    auto status = write(output);
    ASSERT_FALSE(status) << i;
    // A file that cannot be written is named in the text.
    const std::string expected = rows[i].output_in_missing_folder
                                     ? "Failed to write PDF at " + output.string() + ": " + rows[i].error
                                     : rows[i].error;
    EXPECT_EQ(status.error(), expected) << i;
    EXPECT_FALSE(fs::exists(output)) << i;
    // Zero after every failure: what was opened before the failing stage must be closed on the way
    // out.
    EXPECT_EQ(browser->live_browsers(), 0) << i;
    EXPECT_EQ(browser->live_tabs(), 0) << i;
    EXPECT_TRUE(tmp_is_empty()) << i;
  }
}

// Each byte outside the plain set becomes a percent sign and two hex digits, so é, two bytes in
// UTF-8, gives %C3%A9. A hash or question mark left as it is would start a fragment or query and
// cut the path short.
TEST(PdfPageUrl, AbsolutePathsPercentEncodedButForSlashes) {
  struct Row {
    std::string path, url;
  };
  for (const Row& r : std::vector<Row>{{"/tmp/x1/export.html", "file:///tmp/x1/export.html"},
                                       {"/home/Jane Doe/t/export.html", "file:///home/Jane%20Doe/t/export.html"},
                                       {"/t/#?%&;/\xC3\xA9.html", "file:///t/%23%3F%25%26%3B/%C3%A9.html"}}) {
    EXPECT_EQ(file_url(r.path), r.url);
  }
}

// Calls the page server directly, without a browser. It answers GET requests for the page itself
// and for pictures named step-, digits and .jpg in the same folder; an empty result means refused.
TEST(PdfPageServer, AnswersThePageAndItsPicturesOnly) {
  tesmora::test::TempDir dir;
  // The space in the name makes the escaped and unescaped addresses differ, which the checks below
  // rely on.
  const fs::path page = dir / "my page.html";
  write_bytes(page, "<html>hello</html>");
  const std::string url = file_url(page);
  // Sends one request for the page's address; tests change only the URL and, once, the method.
  auto get = [&](std::string u, std::string method = "GET") {
    return serve_pdf_page(url, page, platform::BrowserRequest{std::move(u), std::move(method), "Document"});
  };

  auto answer = get(url);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, "<html>hello</html>");
  EXPECT_EQ(answer->content_type, "text/html; charset=utf-8");
  EXPECT_TRUE(get(file_url(dir.path()) + "/my%20page.html"));
  // Same file, but the space is not escaped, so the server cannot simply compare the two address
  // strings.
  EXPECT_TRUE(get("file://" + dir.path().string() + "/my page.html")) << "escapes written differently";
  EXPECT_FALSE(get(url, "POST"));
  EXPECT_FALSE(get(file_url(dir / "other.html")));
  EXPECT_FALSE(get("file:///etc/passwd"));
  EXPECT_FALSE(get("https://example.com/logo.png"));

  // The step pictures beside the page, by their names only.
  write_bytes(dir / "step-12.jpg", "jpeg bytes");
  // Exists beside the page but is still refused below, as only .jpg pictures are served.
  write_bytes(dir / "step-1.png", "png bytes");
  fs::create_directories(dir / "sub");
  write_bytes(dir / "sub" / "step-2.jpg", "nested");
  auto picture = get(file_url(dir / "step-12.jpg"));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->body, "jpeg bytes");
  EXPECT_EQ(picture->content_type, "image/jpeg");
  // Refused in turn: the wrong extension, a picture in a subfolder, a name without a number, a
  // number without a file, a path that leads back to a served picture through "..", and one in the
  // folder above.
  for (const fs::path& refused :
       {dir / "step-1.png", dir / "sub" / "step-2.jpg", dir / "step-.jpg", dir / "step-99.jpg",
        dir / "sub" / ".." / "step-12.jpg", dir.path().parent_path() / "step-12.jpg"}) {
    EXPECT_FALSE(get(file_url(refused))) << refused;
  }
  // %2F is an escaped slash. Once decoded, the name holds a path with ".." in it, so it must not
  // pass for a plain step picture.
  EXPECT_FALSE(get(file_url(dir.path()) + "/step-1%2F..%2Fstep-12.jpg"));

  // The page carries its font: a web-font service is refused like any other.
  EXPECT_FALSE(get("https://fonts.googleapis.com/css2?family=Outfit:wght@100..900&display=swap"));
  // The font file's host is refused as well as the style sheet's, and the next line shows that the
  // font family asked for makes no difference.
  EXPECT_FALSE(get("https://fonts.gstatic.com/s/outfit/v11/outfit.woff2"));
  EXPECT_FALSE(get("https://fonts.googleapis.com/css2?family=Roboto"));
}

}  // namespace
}  // namespace tesmora::exporter::test
