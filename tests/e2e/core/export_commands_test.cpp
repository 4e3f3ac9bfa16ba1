// The HTML and Markdown export commands through tesmora-cmd, on a guide
// seeded into the real database that start-up created.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "images/decode.h"
#include "images/png_encode.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using tesmora::Rgba;
using tesmora::RgbaImage;

// Runs the real program as a child process for each batch of requests and compares its protocol
// records, its stderr and the files it wrote with exact expectations. The driver's first, empty
// run creates the database; the fixture then adds a guide with plain SQL and screenshots on disk,
// and a later run exports it. State passes between runs through the storage folder under one
// temporary directory, so seeding has to come after the driver is built and before the test's own
// run.
constexpr const char* kGuide = "6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b";

// A file that cannot be opened reads as an empty string, so its absence appears as a failed
// comparison in the caller.
std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Takes a single digit: 11 zeros and one digit fill the last group of the UUID, and a 10 would
// make it too long.
std::string step_id(int n) { return "00000000-0000-4000-8000-00000000000" + std::to_string(n); }

// Red and green follow x and y and wrap at 256, so x = 300 gives 44. Blue is 90 throughout, which
// keeps the picture's own pixels from passing for a pure annotation colour.
RgbaImage gradient(uint32_t w, uint32_t h) {
  RgbaImage img(w, h, 255);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) img.set(x, y, {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 90, 255});
  return img;
}

// One run of the driver: the requests in, the protocol records out.
class Driver {
 public:
  Driver() {
    fs::create_directories(home_.path() / "home");
    // Without this run sql() would find no tables to insert into.
    run({});  // start-up creates and migrates the storage folder's database
  }

  // Follows from the XDG_DATA_HOME that run() sets; the two must change together.
  fs::path storage() const { return home_.path() / "data/com.tesmora.desktop/storage"; }
  fs::path out() const { return home_.path() / "out"; }

  // Starts a new process each time and waits for it to end, so the database is free for sql()
  // afterwards. An empty list of requests is valid and just goes through start-up.
  std::vector<Json> run(const std::vector<Json>& requests) {
    const fs::path in = home_.path() / "requests.jsonl", proto = home_.path() / "protocol.jsonl";
    {
      // The block closes the stream, and so flushes the requests, before the command reads them.
      std::ofstream f(in);
      for (const Json& r : requests) f << r.dump() << "\n";
    }
    const fs::path h = home_.path();
    // HOME and all the XDG folders point into the temporary directory, which keeps the test away
    // from the user's own data. The paths stand in single quotes for the shell and must not
    // contain one.
    const std::string cmd = "env HOME='" + (h / "home").string() + "' XDG_DATA_HOME='" + (h / "data").string() +
                            "' XDG_CACHE_HOME='" + (h / "cache").string() + "' XDG_STATE_HOME='" +
                            (h / "state").string() + "' XDG_CONFIG_HOME='" + (h / "config").string() + "' '" +
                            TESMORA_CMD_PATH + "' --machine-id test-machine --protocol-out '" + proto.string() +
                            "' < '" + in.string() + "' > '" + (h / "stdout.txt").string() + "' 2> '" +
                            (h / "stderr.txt").string() + "'";
    // Refused commands must still end in exit status 0, since they are answered in the protocol.
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << read_text(h / "stderr.txt");
    std::vector<Json> records;
    std::istringstream lines(read_text(proto));
    for (std::string line; std::getline(lines, line);) records.push_back(Json::parse(line));
    return records;
  }

  std::string stderr_text() const { return read_text(home_.path() / "stderr.txt"); }

  // Runs several statements separated by semicolons in one go. ASSERT leaves only this function,
  // so a caller continues after a failed open.
  void sql(const std::string& statement) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((storage() / "tesmora.db").c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }

  // The path is relative to the storage folder, the same form the image_path column and the logo
  // setting use.
  void write_png(const std::string& relative, const RgbaImage& img) {
    fs::create_directories((storage() / relative).parent_path());
    std::ofstream(storage() / relative, std::ios::binary) << *tesmora::images::encode_png(img);
  }

 private:
  tesmora::test::TempDir home_;
};

// The guide: a click near the right edge of a full-HD screenshot, an
// information step, a scaled click and a typing step without screenshot.
class ExportCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string images = std::string("projects/") + kGuide + "/images/";
    // Three different source sizes, which the Markdown test expects to come out as frames of one
    // size.
    d.write_png(images + "1.png", gradient(1920, 1080));
    d.write_png(images + "2.png", gradient(800, 600));
    d.write_png(images + "3.png", gradient(1280, 720));
    d.write_png("branding/logo.png", gradient(40, 20));
    // The order_index values 1, 5, 10007 and 10008 have gaps, so printed numbers must come from
    // counting steps. The title has characters that need escaping, one description has a line
    // break, another has blanks around it, and 'NONE' stands for no screenshot.
    d.sql(std::string("INSERT INTO projects (id, title, description, created_at, updated_at) VALUES ('") + kGuide +
          "', 'Pay & file <invoices>', 'See https://example.com/help', '2024-03-05T14:07:00+00:00', "
          "'2024-03-05T14:07:00+00:00');"
          "INSERT INTO steps (id, project_id, order_index, action_type, instruction_raw, image_path, click_x, "
          "click_y, description) VALUES "
          "('" +
          step_id(1) + "', '" + kGuide + "', 1, 'click', 'Click Save', '" + images +
          "1.png', 1800, 100, NULL),"
          "('" +
          step_id(2) + "', '" + kGuide + "', 5, 'information', 'Read this', '" + images +
          "2.png', NULL, NULL, "
          "'first\nsecond'),"
          "('" +
          step_id(3) + "', '" + kGuide + "', 10007, 'click', 'Open www.example.com', '" + images +
          "3.png', 640, 360, '  Check the total  '),"
          "('" +
          step_id(4) + "', '" + kGuide +
          "', 10008, 'type', 'Type the amount', 'NONE', NULL, NULL, NULL);"
          "INSERT INTO settings (key, value) VALUES ('custom_logo_url', 'branding/logo.png');");
    // The HTML export fails when its target folder is absent, so it is made here.
    fs::create_directories(d.out());
  }

  static Json call(int id, const std::string& cmd, Json args) {
    return {{"id", id}, {"cmd", cmd}, {"args", std::move(args)}};
  }

  // The progress payloads before the answer of call `id`, and that answer.
  static std::pair<std::vector<std::string>, Json> progress_then_answer(const std::vector<Json>& records, int id) {
    // Progress records are not matched to a call: those of earlier calls in the same run are
    // collected too, so the list is meaningful for a run's first export. Payloads are kept as JSON
    // text to compare them without float rounding. If the answer never comes, a null value is
    // returned.
    std::vector<std::string> progress;
    for (const Json& r : records) {
      if (r.contains("event") && r["event"] == "export_progress") progress.push_back(r["payload"].dump());
      if (r.contains("id") && r["id"] == id) return {progress, r};
    }
    return {progress, Json()};
  }

  Driver d;
};

TEST_F(ExportCommands, HtmlPageWithEmbeddedImages) {
  const fs::path target = d.out() / "guide.html";
  // The blanks around the locale must be trimmed, as the page is expected to say lang="nl". The
  // override replaces the text of step 4 in the output.
  auto records = d.run({call(1, "export_project_to_html",
                             {{"id", kGuide},
                              {"targetPath", target.string()},
                              {"exportLocale", " nl "},
                              {"instructionOverrides", {{step_id(4), "Type 42"}}}})});
  auto [progress, answer] = progress_then_answer(records, 1);
  EXPECT_EQ(answer, (Json{{"id", 1}, {"ok", nullptr}}));
  // Four steps give quarters, with 0.99 in place of the final 1.
  EXPECT_EQ(progress, (std::vector<std::string>{"0.25", "0.5", "0.75", "0.99"}));
  EXPECT_NE(d.stderr_text().find("Exporting with custom logo: branding/logo.png\n"), std::string::npos);

  const std::string page = read_text(target);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"nl\">\n", 0), 0u);
  EXPECT_NE(page.find("<title>Pay &amp; file &lt;invoices&gt; - Tesmora</title>"), std::string::npos);
  EXPECT_NE(page.find("<img src=\"data:image/png;base64,"), std::string::npos);  // the logo
  EXPECT_NE(page.find("alt=\"Logo\""), std::string::npos);
  EXPECT_NE(page.find("<p class=\"project-description\">See <a href=\"https://example.com/help\""), std::string::npos);
  // Sections in step order: 1, i, 2, 3; three of them with a screenshot.
  size_t s1 = page.find(">1</div>"), si = page.find(">i</div>"), s2 = page.find(">2</div>"), s3 = page.find(">3</div>");
  // One check covers all four: npos is the largest value, so with s3 found, the rising order below
  // fails if an earlier mark is missing.
  ASSERT_NE(s3, std::string::npos);
  EXPECT_LT(s1, si);
  EXPECT_LT(si, s2);
  EXPECT_LT(s2, s3);
  EXPECT_NE(page.find("<h2 class=\"step-instruction\">Type 42</h2>"), std::string::npos);
  size_t images = 0;
  for (size_t p = page.find("class=\"step-image\""); p != std::string::npos;
       p = page.find("class=\"step-image\"", p + 1)) {
    ++images;
  }
  // The typing step has no screenshot and must not leave an image element.
  EXPECT_EQ(images, 3u);
  EXPECT_EQ(page.substr(page.size() - 7), "</html>");
}

TEST_F(ExportCommands, MarkdownReportWithItsImagesFolder) {
  const fs::path target = d.out() / "Report.md";
  auto records = d.run({call(
      1, "export_project_to_markdown",
      {{"id", kGuide},
       {"targetPath", target.string()},
       {"libraryId", "local"},
       {"brandingPreset", {{"id", "p"}, {"name", "P"}, {"pdfTemplatePath", ""}, {"annotationColor", "#00FF00"}}}})});
  auto [progress, answer] = progress_then_answer(records, 1);
  EXPECT_EQ(answer, (Json{{"id", 1}, {"ok", nullptr}}));
  EXPECT_EQ(progress, (std::vector<std::string>{"0.25", "0.5", "0.75", "0.99"}));
  EXPECT_NE(d.stderr_text().find("Exporting MD with custom logo: branding/logo.png\n"), std::string::npos);

  std::string doc = read_text(target);
  // The text after "on" changes from run to run, so the comparison stops where the footer begins.
  const auto footer = doc.rfind("\n*Generated by [Tesmora] on ");
  ASSERT_NE(footer, std::string::npos);
  EXPECT_EQ(doc.substr(0, footer),
            "<p align=\"center\"><img src=\"Report_images/logo.png\" height=\"60\"></p>\n\n"
            "# Pay & file &lt;invoices&gt;\n\n"
            "See <https://example.com/help>\n\n"
            "---\n\n"
            "## 1. Click Save\n\n"
            "![Step 1](<Report_images/step_1.png>)\n\n"
            "---\n\n"
            "> **\u2139\uFE0F Read this**\n>\n> first\n> second\n\n"
            "![Info Image](<Report_images/step_info_" +
                step_id(2) +
                ".png>)\n\n"
                "---\n\n"
                "## 2. Open [www.example.com](https://www.example.com)\n\n"
                "_Check the total_\n\n"
                "![Step 2](<Report_images/step_2.png>)\n\n"
                "---\n\n"
                "## 3. Type the amount\n\n"
                "---\n\n");
  const fs::path images = d.out() / "Report_images";
  EXPECT_TRUE(fs::exists(images / "logo.png"));
  for (const std::string& file :
       {std::string("step_1.png"), "step_info_" + step_id(2) + ".png", std::string("step_2.png")}) {
    auto png = tesmora::images::decode_image_file(images / file);
    ASSERT_TRUE(png) << file;
    EXPECT_EQ(png->width, 1014u);
    EXPECT_EQ(png->height, 562u);
  }
  // The step numbered 3 is the typing step without a screenshot.
  EXPECT_FALSE(fs::exists(images / "step_3.png"));
  // The ring of the first step in the preset's annotation colour, at (894, 100).
  auto first = tesmora::images::decode_image_file(images / "step_1.png");
  // The numbers fit an unscaled cut of 1014 pixels against the right edge: it starts at 1920 -
  // 1014 = 906, which puts the click at 1800 - 906 = 894. At the top it starts at 0, so y stays
  // 100. The pixel tested lies 22 to the right of that centre.
  EXPECT_EQ(first->at(894 + 22, 100), (Rgba{0, 255, 0, 255}));
}

TEST_F(ExportCommands, RefusalsAndFailures) {
  const std::string html = (d.out() / "x.html").string();
  struct Row {
    std::string cmd;
    Json args;
    std::string error;
  };
  // An empty error marks a call that must succeed. The id with a leading blank passes the format
  // check but matches no project, and an empty libraryId is looked up like any other instead of
  // counting as left out.
  const std::vector<Row> rows = {
      {"export_project_to_html", {{"id", "nope"}, {"targetPath", ""}}, "Invalid identifier format."},
      {"export_project_to_html", {{"id", kGuide}, {"targetPath", "   "}}, "Path cannot be empty."},
      {"export_project_to_markdown", {{"id", std::string(" ") + kGuide}, {"targetPath", html}}, "Project not found"},
      {"export_project_to_html",
       {{"id", "0f8fad5b-d9cb-469f-a165-70867728950e"}, {"targetPath", html}},
       "Project not found"},
      {"export_project_to_html",
       {{"id", kGuide}, {"targetPath", html}, {"libraryId", "Local"}},
       "Library pool not found for ID: Local"},
      {"export_project_to_html",
       {{"id", kGuide}, {"targetPath", html}, {"libraryId", ""}},
       "Library pool not found for ID: "},
      {"export_project_to_html",
       {{"id", kGuide}, {"targetPath", (d.out() / "absent/x.html").string()}},
       "Failed to write HTML at " + (d.out() / "absent/x.html").string() + ": No such file or directory"},
      {"export_project_to_markdown", {{"id", kGuide}, {"targetPath", (d.out() / "missing/R.md").string()}}, ""},
      {"export_project_to_html", {{"id", kGuide}}, "invalid args `targetPath` for command `export_project_to_html`"},
      {"export_project_to_html",
       {{"id", kGuide}, {"targetPath", html}, {"instructionOverrides", {{"a", 1}}}},
       "invalid args `instructionOverrides` for command `export_project_to_html`"},
      {"export_project_to_markdown",
       {{"id", kGuide}, {"targetPath", html}, {"brandingPreset", "red"}},
       "invalid args `brandingPreset` for command `export_project_to_markdown`"},
  };
  std::vector<Json> requests;
  // All rows go to one process, so a refusal must not keep later requests from being answered.
  for (size_t i = 0; i < rows.size(); ++i) requests.push_back(call(static_cast<int>(i), rows[i].cmd, rows[i].args));
  auto records = d.run(requests);
  for (size_t i = 0; i < rows.size(); ++i) {
    auto [progress, answer] = progress_then_answer(records, static_cast<int>(i));
    if (rows[i].error.empty()) {
      // The Markdown writer creates its images folder, so a missing folder is made.
      EXPECT_EQ(answer["ok"], nullptr) << i;
      continue;
    }
    ASSERT_TRUE(answer.contains("err")) << i << " " << answer.dump();
    // Compares the start of the message, leaving room for detail after it. An empty expectation
    // would match anything, which is why that row is handled above.
    EXPECT_EQ(answer["err"].get<std::string>().rfind(rows[i].error, 0), 0u) << i << ": " << answer["err"];
  }
  // The refused calls that name this target must not leave a file behind.
  EXPECT_FALSE(fs::exists(d.out() / "x.html"));
}

}  // namespace
