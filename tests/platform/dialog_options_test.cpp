/*
 * Checks how the JSON sent by a page becomes open and save dialog options: fields that are read,
 * defaults for what is left out, and refusal of values of the wrong type. Both parsers expect the
 * fields under an "options" key and answer with a result that must be ok before it is read.
 */
#include "platform/dialogs.h"

#include <gtest/gtest.h>

namespace tesmora::platform {
namespace {

using Json = nlohmann::ordered_json;

TEST(DialogOptions, ReadsThePagesOptions) {
  auto open = parse_open_dialog_options(Json::parse(R"({"options": {"title": "Pick", "defaultPath": "/tmp",
      "filters": [{"name": "Images", "extensions": ["png", "jpg"]}], "multiple": true, "directory": false}})"));
  ASSERT_TRUE(open.ok()) << open.error();
  EXPECT_EQ(open->title, "Pick");
  EXPECT_EQ(open->default_path, "/tmp");
  // Must stop the test on failure, because the next lines index the first filter.
  ASSERT_EQ(open->filters.size(), 1u);
  EXPECT_EQ(open->filters[0].name, "Images");
  EXPECT_EQ(open->filters[0].extensions, (std::vector<std::string>{"png", "jpg"}));
  EXPECT_TRUE(open->multiple);
  EXPECT_FALSE(open->directory);

  // A missing, null or empty "options" means defaults, not an error.
  for (const char* empty : {R"({})", R"({"options": null})", R"({"options": {}})"}) {
    auto defaults = parse_open_dialog_options(Json::parse(empty));
    ASSERT_TRUE(defaults.ok()) << empty;
    EXPECT_TRUE(defaults->title.empty());
    EXPECT_TRUE(defaults->filters.empty());
    EXPECT_FALSE(defaults->multiple);
  }
  auto save = parse_save_dialog_options(Json::parse(R"({"options": {"defaultPath": "guide.docx"}})"));
  ASSERT_TRUE(save.ok());
  EXPECT_EQ(save->default_path, "guide.docx");
}

TEST(DialogOptions, RefusesMalformedOptions) {
  // Every text here is valid JSON, so Json::parse succeeds and the refusal comes from the option
  // parser. The wrong type sits at a different depth each time, from the root down to one
  // extension; a filter without extensions is refused too.
  for (const char* bad :
       {R"([])", R"({"options": "x"})", R"({"options": {"title": 3}})", R"({"options": {"multiple": "yes"}})",
        R"({"options": {"filters": {}}})", R"({"options": {"filters": [{"name": "A"}]}})",
        R"({"options": {"filters": [{"name": "A", "extensions": [1]}]}})"}) {
    EXPECT_FALSE(parse_open_dialog_options(Json::parse(bad)).ok()) << bad;
  }
}

}  // namespace
}  // namespace tesmora::platform
