// The bulk export request, its format token and its file names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/bulk_export_request.h"
#include "util/file_stem.h"

namespace tesmora::commands {
namespace {

using Json = nlohmann::ordered_json;

// A token is lower-cased and then compared as a whole, without trimming: "WORD" is accepted, "
// html" is not. The error quotes the lower-cased text, not the text as typed.
TEST(BulkExportFormat, SpellingsInAnyCaseAndNothingElse) {
  struct Row {
    std::string text;
    // This field decides which branch the loop below takes; error is compared only in rows without
    // a format.
    std::optional<ExportFormat> format;
    std::string error;
  };
  // The rejected text is put directly before this full stop, so an empty token gives "Unknown
  // export format: . Use html, ...".
  const std::string tail = ". Use html, markdown, pdf, or docx.";
  const std::vector<Row> rows = {
      {"md", ExportFormat::Markdown, ""},
      {"MARKDOWN", ExportFormat::Markdown, ""},
      {"Htm", ExportFormat::Html, ""},
      {"html", ExportFormat::Html, ""},
      {"PDF", ExportFormat::Pdf, ""},
      {"docx", ExportFormat::Docx, ""},
      {"WORD", ExportFormat::Docx, ""},
      {" html", std::nullopt, "Unknown export format:  html" + tail},
      {"txt", std::nullopt, "Unknown export format: txt" + tail},
      {"", std::nullopt, "Unknown export format: " + tail},
      // Lower-casing is not limited to ASCII.
      {"\xC3\x89PUB", std::nullopt, "Unknown export format: \xC3\xA9pub" + tail},
  };
  for (const Row& row : rows) {
    auto f = parse_export_format(row.text);
    if (row.format) {
      // The ASSERT ends the test on a failed parse, because *f may be read only when there is a
      // format.
      ASSERT_TRUE(f) << row.text;
      EXPECT_EQ(*f, *row.format) << row.text;
    } else {
      ASSERT_FALSE(f) << row.text;
      EXPECT_EQ(f.error(), row.error);
    }
  }
  // The extension follows from the format, not from the spelling in the request: "MARKDOWN" and
  // "md" both lead to "md".
  EXPECT_EQ(export_format_extension(ExportFormat::Markdown), "md");
  EXPECT_EQ(export_format_extension(ExportFormat::Html), "html");
  EXPECT_EQ(export_format_extension(ExportFormat::Pdf), "pdf");
  EXPECT_EQ(export_format_extension(ExportFormat::Docx), "docx");
}

TEST(BulkExportRequest, ObjectAndArrayForms) {
  // In the object form fields are found by name. An unknown key such as "extra" is skipped, and a
  // null optional field reads the same as one left out.
  auto r = read_bulk_export_request(Json::parse(R"({
    "projectIds": ["a", "a"], "format": "pdf", "outputDir": "/out", "extra": 1,
    "instructionOverridesByProject": {"a": {"s1": "Click"}}, "exportLocale": null,
    "brandingPreset": {"id": "p", "name": "P", "pdfTemplatePath": "", "annotationColor": "#00FF00"},
    "libraryIdsByProject": {"a": "team"}})"));
  ASSERT_TRUE(r) << r.error();
  // Repeated ids are kept, in their order; reading the request does not merge them.
  EXPECT_EQ(r->project_ids, (std::vector<std::string>{"a", "a"}));
  EXPECT_EQ(r->format, "pdf");
  EXPECT_EQ(r->output_dir, "/out");
  EXPECT_EQ(r->instruction_overrides_by_project->at("a").at("s1"), "Click");
  EXPECT_FALSE(r->export_locale);
  EXPECT_EQ(r->branding_preset->annotation_color, "#00FF00");
  // The preset gives no step number colour, so a default is filled in, while the annotation colour
  // it does give is kept.
  EXPECT_EQ(r->branding_preset->step_number_color, "#39a1df");
  EXPECT_EQ(r->library_ids_by_project->at("a"), "team");

  // In the array form the position decides: the fifth element is the locale. Optional fields still
  // need their place, held by null.
  auto a = read_bulk_export_request(Json::parse(R"([["x"], "md", "/o", null, "nl", null, null])"));
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(a->project_ids, (std::vector<std::string>{"x"}));
  EXPECT_EQ(a->export_locale, "nl");
  EXPECT_FALSE(a->branding_preset);
}

// The messages are compared word for word, so a change in wording fails here. The object form may
// leave out optional fields, but the array form must have exactly seven elements: three are too
// few even though the remaining four could be null, and eight are too many, each with its own
// message.
TEST(BulkExportRequest, UnreadableRequests) {
  struct Row {
    std::string json, error;
  };
  const std::vector<Row> rows = {
      {R"({"format": "md", "outputDir": "/o"})", "missing field `projectIds`"},
      {R"({"projectIds": [], "outputDir": "/o"})", "missing field `format`"},
      {R"({"projectIds": "a", "format": "md", "outputDir": "/o"})", "invalid type: string \"a\", expected a sequence"},
      {R"({"projectIds": [1], "format": "md", "outputDir": "/o"})", "invalid type: integer `1`, expected a string"},
      {R"({"projectIds": [], "format": null, "outputDir": "/o"})", "invalid type: null, expected a string"},
      {R"({"projectIds": [], "format": "md", "outputDir": "/o", "libraryIdsByProject": {"a": 2}})",
       "invalid type: integer `2`, expected a string"},
      {R"({"projectIds": [], "format": "md", "outputDir": "/o", "instructionOverridesByProject": {"a": "b"}})",
       "invalid type: string \"b\", expected a map"},
      {R"([["x"], "md", "/o"])", "invalid length 3, expected struct BulkExportProjectsRequest with 7 elements"},
      {R"([["x"], "md", "/o", null, null, null, null, null])", "invalid length 8, expected fewer elements in array"},
      {R"("md")", "invalid type: string \"md\", expected struct BulkExportProjectsRequest"},
  };
  for (const Row& row : rows) {
    auto r = read_bulk_export_request(Json::parse(row.json));
    ASSERT_FALSE(r) << row.json;
    EXPECT_EQ(r.error(), row.error) << row.json;
  }
}

TEST(BulkExportFileNames, StemsOfTitles) {
  struct Row {
    std::string title, stem;
  };
  // Each unsuitable character becomes one "_", counted by character and not by byte: the two bytes
  // C2 85 give a single "_". Blanks at both ends go, and a title with nothing left becomes
  // "guide". In the last row 117 letters and three blanks, the middle one a no-break space, fill
  // the 120 characters; the cut drops "tail" and then all three blanks go.
  const std::vector<Row> rows = {
      {"a/b:c", "a_b_c"},
      {"   ", "guide"},
      {"", "guide"},
      {"  Quarterly report  ", "Quarterly report"},
      {"x\"*<>?\\|y", "x_______y"},
      {"tab\there\nline\x7f", "tab_here_line_"},
      {"Caf\xC3\xA9 \xC2\x85 ok.", "Caf\xC3\xA9 _ ok."},
      {std::string(200, 'x'), std::string(120, 'x')},
      {std::string(130, 'x') + "\xC3\xA9", std::string(120, 'x')},
      // A cut at a blank leaves none at the end of the name.
      {"Closing the month for the office in Rotterdam, Utrecht, Eindhoven, Groningen, Maastricht, Leiden, Delft and "
       "Amsterdam & Haarlem",
       "Closing the month for the office in Rotterdam, Utrecht, Eindhoven, Groningen, Maastricht, Leiden, Delft and "
       "Amsterdam &"},
      {std::string(117, 'x') + " \xC2\xA0 tail", std::string(117, 'x')},
  };
  for (const Row& row : rows) EXPECT_EQ(export_file_stem(row.title), row.stem) << row.title;
  // 120 characters, not bytes.
  std::string accents;
  for (int i = 0; i < 130; ++i) accents += "\xC3\xA9";
  // 120 characters of two bytes each are 240 bytes, so here the character limit and the byte limit
  // fall at the same place.
  EXPECT_EQ(export_file_stem(accents).size(), 240u);
  // Three and four bytes a character: cut at a character boundary within
  // 240 bytes, so the name with its suffixes fits in 255.
  std::string cjk, emoji;
  for (int i = 0; i < 100; ++i) cjk += "\xE6\x89\x8B";       // 300 bytes
  for (int i = 0; i < 70; ++i) emoji += "\xF0\x9F\x93\x84";  // 280 bytes
  // 80 characters of three bytes fill the 240 bytes exactly, well before the limit of 120
  // characters.
  EXPECT_EQ(export_file_stem(cjk), cjk.substr(0, 240));
  // Likewise 60 characters of four bytes.
  EXPECT_EQ(export_file_stem(emoji), emoji.substr(0, 240));
  // The "a" shifts the boundaries: 1 + 59 * 4 = 237 bytes fit, and one more character would make
  // 241. Cutting at byte 240 would split it and leave invalid UTF-8.
  EXPECT_EQ(export_file_stem("a" + emoji), "a" + emoji.substr(0, 236));
  // The byte limit cutting right after a blank: 79 characters of three
  // bytes and the blank are 238 bytes, the next character would pass 240.
  const std::string cjk79 = cjk.substr(0, 237);
  // Blanks at the end have to be removed after the byte cut as well, or the name would end in the
  // blank at byte 238.
  EXPECT_EQ(export_file_stem(cjk79 + " " + cjk.substr(0, 30)), cjk79);
}

TEST(BulkExportFileNames, RepeatedStemsGetNumbers) {
  UniqueStems stems;
  std::vector<std::string> got;
  // Names that claim() made up count as taken too. The second "Title" becomes "Title (2)", so the
  // later request for exactly "Title (2)" has to move on to "Title (2) (2)", and the last "Title"
  // skips 2 and gets 3. The results therefore depend on the order of the calls.
  for (const char* s : {"Title", "Title", "Other", "Title (2)", "Title"}) got.push_back(stems.claim(s));
  EXPECT_EQ(got, (std::vector<std::string>{"Title", "Title (2)", "Other", "Title (2) (2)", "Title (3)"}));
}

}  // namespace
}  // namespace tesmora::commands
