// bulk_export_projects through tesmora-cmd: the format spellings, the checks
// and their order, progress across guides, unique file names, and what
// stays when a later guide fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "seeded_guides.h"

namespace tesmora::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kA = "6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b";
const std::string kB = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string kC = "1b4e28ba-2fa1-41d2-883f-0016d3cca427";

// Each test gets a fresh fixture, and with it its own folders and database. The guides have 2, 0
// and 3 steps, and the progress test's fractions depend on those counts.
class BulkExport : public ::testing::Test {
 protected:
  void SetUp() override {
    seed_guide(env, kA, "First", {{"click", "One", 320, 200}, {"type", "Two"}});
    // Serves two cases at once: a guide without steps, and a title whose ":" must become "_" in
    // file names.
    seed_guide(env, kB, "Second: the empty one", {});
    seed_guide(env, kC, "Third", {{"click", "A", 320, 200}, {"click", "B"}, {"information", "C"}});
    // The command refuses an output folder that does not exist, so it is made up front.
    fs::create_directories(out());
  }

  fs::path out() const { return env.root() / "out"; }

  // Wraps the fields in "req", as the command expects. The folder goes in as plain text, so a test
  // can pass blanks as a path.
  Json request(std::vector<std::string> ids, const std::string& format, const fs::path& dir) const {
    return {{"req", {{"projectIds", std::move(ids)}, {"format", format}, {"outputDir", dir.string()}}}};
  }

  // Lists one level only: an images folder counts as a single name and its pictures are not
  // listed.
  std::set<std::string> files(const fs::path& dir) const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
  }

  CmdEnv env;
};

TEST_F(BulkExport, EverySpellingWritesOneFilePerGuide) {
  struct Row {
    std::string format;
    std::set<std::string> names;
  };
  // Upper and lower case are mixed on purpose, and md, Htm and WORD stand for the longer or newer
  // names. Markdown adds an images folder per guide, even for the guide without steps; the other
  // formats write one file each.
  const std::vector<Row> rows = {
      {"MARKDOWN", {"First.md", "First_images", "Second_ the empty one.md", "Second_ the empty one_images"}},
      {"md", {"First.md", "First_images", "Second_ the empty one.md", "Second_ the empty one_images"}},
      {"Htm", {"First.html", "Second_ the empty one.html"}},
      {"html", {"First.html", "Second_ the empty one.html"}},
      {"WORD", {"First.docx", "Second_ the empty one.docx"}},
      {"docx", {"First.docx", "Second_ the empty one.docx"}},
      {"Pdf", {"First.pdf", "Second_ the empty one.pdf"}},
  };
  std::vector<std::string> lines;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Each row needs its own folder, or the second Markdown row would find First.md taken. The row
    // number serves as call id and folder name alike, which ties each answer to its files.
    fs::create_directories(out() / std::to_string(i));
    lines.push_back(call(static_cast<int>(i), "bulk_export_projects",
                         request({kA, kB}, rows[i].format, out() / std::to_string(i))));
  }
  auto r = env.run(lines);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(r.ok(static_cast<int>(i)), nullptr) << rows[i].format;
    EXPECT_EQ(files(out() / std::to_string(i)), rows[i].names) << rows[i].format;
  }
  // The folder numbers here and below are row positions: 4 is WORD, 6 is Pdf, 2 is Htm and 0 is
  // MARKDOWN. Inserting a row means changing them. A docx file is a zip archive, hence "PK".
  EXPECT_EQ(read_file(out() / "4/First.docx").substr(0, 2), "PK");
  EXPECT_EQ(read_file(out() / "6/First.pdf").substr(0, 5), "%PDF-");
  EXPECT_NE(read_file(out() / "2/First.html").find("<title>First - Tesmora</title>"), std::string::npos);
  EXPECT_TRUE(fs::exists(out() / "0/First_images/step_1.png"));
}

TEST_F(BulkExport, ChecksInTheirOrderBeforeAnythingIsWritten) {
  // Used as an output path that is no folder, and later as the only name that may be left in
  // out().
  const fs::path file = out() / "plain-file";
  std::ofstream(file) << "x";
  const std::string missing_guide = "3f2504e0-4f89-41d3-9a0c-0305e82c3301";
  struct Row {
    Json args;
    std::string error;
  };
  // Some rows show order by breaking two rules at once: no guides together with a blank path
  // reports the path, so that check comes first. Others show what is not trimmed: " html" is
  // unknown, and an id with a leading blank passes the format check but finds no guide. "TXT"
  // comes back in lower case.
  const std::vector<Row> rows = {
      {request({kA, "not-an-id"}, "md", out()), "Invalid identifier format."},
      {request({kA}, "md", "  "), "Path cannot be empty."},
      {request({}, "md", " "), "Path cannot be empty."},
      {request({}, "md", out()), "Select at least one guide to export."},
      {request({kA}, "md", out() / "absent"), "The selected output path is not a folder, or it does not exist."},
      {request({kA}, "md", file), "The selected output path is not a folder, or it does not exist."},
      {request({kA}, " html", out()), "Unknown export format:  html. Use html, markdown, pdf, or docx."},
      {request({kA}, "TXT", out()), "Unknown export format: txt. Use html, markdown, pdf, or docx."},
      {request({kA, missing_guide}, "md", out()), "Guide not found: " + missing_guide},
      {request({std::string(" ") + kA}, "md", out()), "Guide not found:  " + kA},
      {{{"req",
         {{"projectIds", {kA}},
          {"format", "md"},
          {"outputDir", out().string()},
          {"libraryIdsByProject", {{kA, "Local"}}}}}},
       "Library pool not found for ID: Local"},
      {{{"req", {{"projectIds", {kA}}, {"outputDir", out().string()}}}},
       "invalid args `req` for command `bulk_export_projects`: missing field `format`"},
      {{{"req", Json::array({Json::array({kA}), "md"})}},
       "invalid args `req` for command `bulk_export_projects`: invalid length 2, expected struct "
       "BulkExportProjectsRequest with 7 elements"},
  };
  std::vector<std::string> lines;
  for (size_t i = 0; i < rows.size(); ++i)
    lines.push_back(call(static_cast<int>(i), "bulk_export_projects", rows[i].args));
  auto r = env.run(lines);
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(r.error(static_cast<int>(i)), rows[i].error) << i;
  // Holds for the whole batch, including the row whose first guide exists and whose second does
  // not: the missing guide is noticed before the first is written.
  EXPECT_EQ(files(out()), std::set<std::string>{"plain-file"});
  EXPECT_TRUE(event_payloads(r, "bulk_export_progress").empty());
}

TEST_F(BulkExport, ProgressRisesAcrossGuidesAndEndsWithOne) {
  // Weights 2, 1 and 3: six units.
  auto r = env.run({call(1, "bulk_export_projects",
                         {{"req",
                           {{"projectIds", {kA, kB, kC}},
                            {"format", "docx"},
                            {"outputDir", out().string()},
                            {"exportLocale", "  "},
                            {"brandingPreset", nullptr}}}})});
  EXPECT_EQ(r.ok(1), nullptr);
  // First gives 1/6 and 2/6, the guide without steps still counts one unit and gives 3/6, and
  // Third gives 4/6 to 6/6. A closing 1.0 follows, so 1.0 appears twice.
  EXPECT_EQ(event_payloads(r, "bulk_export_progress"),
            (std::vector<float>{1.0f / 6, 2.0f / 6, 3.0f / 6, 4.0f / 6, 5.0f / 6, 1.0f, 1.0f}));
  // The bulk command must not also send events under the name export_progress.
  EXPECT_TRUE(event_payloads(r, "export_progress").empty());

  // Markdown renders steps in parallel; the events still only rise.
  auto m = env.run({call(1, "bulk_export_projects", request({kC, kA, kB}, "markdown", out()))});
  EXPECT_EQ(m.ok(1), nullptr);
  auto events = event_payloads(m, "bulk_export_progress");
  ASSERT_FALSE(events.empty());
  // is_sorted lets equal neighbours pass, which the repeated 1.0 at the end needs.
  EXPECT_TRUE(std::is_sorted(events.begin(), events.end()));
  EXPECT_EQ(events.back(), 1.0f);
}

// Covers two different guides with one title and one guide asked for twice. Numbers follow the
// order of the request: kA takes "First", the other guide "First (2)", and kA again "First (3)".
TEST_F(BulkExport, RepeatedTitlesAndIdsGetFilesOfTheirOwn) {
  seed_guide(env, "9b2d7c8e-1f3a-4b5c-8d6e-7f8091a2b3c4", "First", {{"click", "Other", 320, 200}});
  auto r = env.run(
      {call(1, "bulk_export_projects", request({kA, "9b2d7c8e-1f3a-4b5c-8d6e-7f8091a2b3c4", kA}, "markdown", out()))});
  EXPECT_EQ(r.ok(1), nullptr);
  EXPECT_EQ(files(out()), (std::set<std::string>{"First.md", "First_images", "First (2).md", "First (2)_images",
                                                 "First (3).md", "First (3)_images"}));
  // The step headings tell which guide landed in which file; the names alone would not reveal a
  // swap.
  EXPECT_NE(read_file(out() / "First (2).md").find("## 1. Other"), std::string::npos);
  // Angle brackets around the target are needed because a Markdown link target with blanks does
  // not work bare.
  EXPECT_NE(read_file(out() / "First (2).md").find("](<First (2)_images/step_1.png>)"), std::string::npos);
  EXPECT_NE(read_file(out() / "First (3).md").find("## 1. One"), std::string::npos);
}

// A long title cut to its 120 characters at a blank names no file and no
// images folder with a blank before its ending.
TEST_F(BulkExport, LongTitlesCutAtABlankEndWithoutIt) {
  const std::string title =
      "Closing the month for the office in Rotterdam, Utrecht, Eindhoven, Groningen, Maastricht, Leiden, Delft and "
      "Amsterdam & Haarlem";
  // A cut at 120 characters would keep the blank at index 119; the stem is one shorter and ends in
  // "&".
  const std::string stem = title.substr(0, 119);
  // Guards the title itself: an edit that moves the blank away from index 119 fails here instead
  // of leaving the case untested.
  ASSERT_EQ(title.substr(118, 2), "& ");
  const std::string kD = "9b2d7c8e-1f3a-4b5c-8d6e-7f8091a2b3c4";
  seed_guide(env, kD, title, {{"click", "Open the ledger", 320, 200}});
  fs::create_directories(out() / "md");
  fs::create_directories(out() / "html");
  // The same guide twice shows that " (2)" is added after the trailing blank is gone, so no double
  // blank appears.
  auto r = env.run({call(1, "bulk_export_projects", request({kD, kD}, "markdown", out() / "md")),
                    call(2, "bulk_export_projects", request({kD}, "html", out() / "html"))});
  EXPECT_EQ(r.ok(1), nullptr);
  EXPECT_EQ(r.ok(2), nullptr);
  EXPECT_EQ(files(out() / "md"),
            (std::set<std::string>{stem + ".md", stem + "_images", stem + " (2).md", stem + " (2)_images"}));
  EXPECT_NE(read_file(out() / "md" / (stem + ".md")).find("](<" + stem + "_images/step_1.png>)"), std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(out() / "md" / (stem + "_images") / "step_1.png"));
  EXPECT_EQ(files(out() / "html"), (std::set<std::string>{stem + ".html"}));
}

// The guides are written in request order: kA is finished, kB fails on the folder in its way, and
// kC is never begun.
TEST_F(BulkExport, ALaterFailureKeepsTheEarlierFiles) {
  fs::create_directories(out() / "Second_ the empty one.docx");  // a folder where the file should go
  auto r = env.run({call(1, "bulk_export_projects", request({kA, kB, kC}, "word", out()))});
  EXPECT_EQ(r.error(1), "Failed to write DOCX at " + (out() / "Second_ the empty one.docx").string());
  EXPECT_TRUE(fs::is_regular_file(out() / "First.docx"));
  EXPECT_FALSE(fs::exists(out() / "Third.docx"));
  auto events = event_payloads(r, "bulk_export_progress");
  // First's steps were already reported before the failure, so an empty list would itself be
  // wrong.
  ASSERT_FALSE(events.empty());
  EXPECT_LT(events.back(), 1.0f) << "no final event after a failure";
}

}  // namespace
}  // namespace tesmora::e2e
