/*
 * Checks the reading and writing of presets and bundles as JSON. Reading is tolerant about form:
 * it takes camelCase or snake_case keys, objects or arrays, and ignores unknown keys, but it
 * refuses wrong types, nulls in known fields and repeated known keys. Writing gives one fixed
 * compact text, and reading that text back must return an equal bundle.
 */
#include "db/export_preset_types.h"

#include <gtest/gtest.h>

#include "db/preset_rules.h"

namespace tesmora::db {
namespace {

// Shared by the preset and the bundle tables. The refusals are matched on a fragment, so the rest
// of the message may change without breaking a case.
struct ReadCase {
  std::string name;
  std::string json;
  bool ok;
  std::string error_part;  // when refused: a part of the message
};

TEST(PresetJson, ReadsAndRefusesPresets) {
  // The first three fields are required, and the first missing one in field order is reported, so
  // "id" is named even when "name" is absent too. Keys are case-sensitive: "ID" is just an unknown
  // key. A key and its alias together count as a duplicate. An array fills the fields by position
  // and needs three to nine items. A null is a wrong type, not an absent value.
  const std::vector<ReadCase> cases{
      {"three keys", R"({"id":"a","name":"b","pdfTemplatePath":""})", true, ""},
      {"no template key", R"({"id":"a","name":"b"})", false, "missing field `pdfTemplatePath`"},
      {"no id", R"({"name":"b","pdfTemplatePath":""})", false, "missing field `id`"},
      {"no name", R"({"id":"a","pdfTemplatePath":""})", false, "missing field `name`"},
      {"first missing named", R"({"pdfTemplatePath":""})", false, "missing field `id`"},
      {"empty texts", R"({"id":"","name":"","pdfTemplatePath":""})", true, ""},
      {"key and alias",
       R"({"id":"a","name":"b","pdfTemplatePath":"","templateHeaderHeight":1,"template_header_height":1})", false,
       "duplicate field `templateHeaderHeight`"},
      {"other capitals", R"({"ID":"a","Name":"b","PdfTemplatePath":""})", false, "missing field `id`"},
      {"height as string", R"({"id":"a","name":"b","pdfTemplatePath":"","templateHeaderHeight":"12"})", false, "f64"},
      {"height as null", R"({"id":"a","name":"b","pdfTemplatePath":"","templateHeaderHeight":null})", false, "null"},
      {"colour as null", R"({"id":"a","name":"b","pdfTemplatePath":"","annotationColor":null})", false, "null"},
      {"unknown key of any value", R"({"id":"a","name":"b","pdfTemplatePath":"","x":{"y":[null]}})", true, ""},
      {"array of three", R"(["a","b",""])", true, ""},
      {"array of two", R"(["a","b"])", false, "struct ExportPreset with 9 elements"},
      {"array of ten", R"(["a","b","",1,2,"c","d","e","f","g"])", false, "invalid length 10"},
      {"array with a wrong type", R"(["a","b","",1,"2"])", false, "f64"},
      {"a string", R"("a")", false, "struct ExportPreset"},
      {"a number", "5", false, "struct ExportPreset"},
      {"null", "null", false, "struct ExportPreset"},
  };
  for (const auto& c : cases) {
    // The inputs of this table are all valid JSON, so a refusal comes from the preset reader and
    // not from the parser.
    auto r = read_export_preset(Json::parse(c.json));
    ASSERT_EQ(r.ok(), c.ok) << c.name << (r.ok() ? "" : ": " + r.error());
    if (!c.ok) {
      EXPECT_NE(r.error().find(c.error_part), std::string::npos) << c.name << ": " << r.error();
    }
  }
}

TEST(PresetJson, AbsentFieldsTakeTheirDefaultsAndValuesArriveUnchanged) {
  auto minimal = read_export_preset(Json::parse(R"({"id":"a","name":"b","pdfTemplatePath":"t"})"));
  ASSERT_TRUE(minimal.ok());
  EXPECT_EQ(minimal->template_header_height, 0.0);
  EXPECT_EQ(minimal->template_footer_height, 0.0);
  EXPECT_EQ(minimal->annotation_color, "#FFA500");
  EXPECT_EQ(minimal->title_accent_color, "#39a1df");
  EXPECT_EQ(minimal->step_number_color, "#39a1df");
  EXPECT_EQ(minimal->step_number_text_color, "#ffffff");

  // Reading does not trim, clamp or check values: the blanks around the id, a height of 250 and
  // the colour "red" all arrive as sent. The whole number 12 is accepted as a double, and both
  // spellings of keys may be mixed in one object.
  auto odd = read_export_preset(Json::parse(
      R"({"id":" a ","name":"b","pdf_template_path":"t","templateHeaderHeight":12,"template_footer_height":250,"annotationColor":"red"})"));
  ASSERT_TRUE(odd.ok());
  EXPECT_EQ(odd->id, " a ");
  EXPECT_EQ(odd->pdf_template_path, "t");
  EXPECT_EQ(odd->template_header_height, 12.0);
  EXPECT_EQ(odd->template_footer_height, 250.0);
  EXPECT_EQ(odd->annotation_color, "red");

  // Four items fill the fields up to the header height; the rest take their defaults, as with
  // missing keys.
  auto negative = read_export_preset(Json::parse(R"(["a","b","",-5])"));
  ASSERT_TRUE(negative.ok());
  EXPECT_EQ(negative->template_header_height, -5.0);
  EXPECT_EQ(negative->annotation_color, "#FFA500");
}

TEST(PresetJson, ReadsAndRefusesBundles) {
  // An active id that matches no preset is accepted here, as in the alias case with "x" and an
  // empty list. Known keys may not be repeated at either level, but unknown ones may. The last
  // case nests 100,000 arrays and must be answered by the depth limit of 128, not by descending
  // through them all.
  const std::vector<ReadCase> cases{
      {"presets only", R"({"presets":[]})", false, "missing field `activePresetId`"},
      {"empty list, empty id", R"({"presets":[],"activePresetId":""})", true, ""},
      {"alias", R"({"presets":[],"active_preset_id":"x"})", true, ""},
      {"key twice in the text", R"({"presets":[],"activePresetId":"a","activePresetId":"a"})", false,
       "duplicate field `activePresetId`"},
      {"preset key twice in the text",
       R"({"presets":[{"id":"a","id":"b","name":"n","pdfTemplatePath":""}],"activePresetId":"a"})", false,
       "duplicate field `id`"},
      {"unknown key twice", R"({"presets":[],"activePresetId":"a","x":1,"x":2})", true, ""},
      {"presets not a list", R"({"presets":{},"activePresetId":""})", false, "expected a sequence"},
      {"array form", R"([[["a","b",""]],"a"])", true, ""},
      {"array of one", R"([[]])", false, "struct ExportPresetsBundle with 2 elements"},
      {"array of three", R"([[],"a","b"])", false, "invalid length 3"},
      {"a string", R"("x")", false, "struct ExportPresetsBundle"},
      {"not JSON", "{", false, "parse error"},
      {"nested too deep", "{\"presets\":" + std::string(100000, '[') + std::string(100000, ']') + "}", false,
       "JSON nested deeper than 128 levels"},
  };
  for (const auto& c : cases) {
    // Takes the text itself, because a repeated key can no longer be seen once the text has been
    // parsed into an object.
    auto r = presets_bundle_from_text(c.json);
    ASSERT_EQ(r.ok(), c.ok) << c.name << (r.ok() ? "" : ": " + r.error());
    if (!c.ok) {
      EXPECT_NE(r.error().find(c.error_part), std::string::npos) << c.name << ": " << r.error();
    }
  }
}

TEST(PresetJson, WritesTheOneCompactCamelCaseForm) {
  auto text = serialize_presets_bundle(builtin_presets_bundle());
  ASSERT_TRUE(text.ok());
  // Compared character by character, so a change in key order, spacing or number form shows up;
  // the footer has to stay 4.0 and not become 4.
  EXPECT_EQ(
      *text,
      R"({"presets":[{"id":"standard","name":"Default","pdfTemplatePath":"branding/export_preset_templates/Tesmora.png","templateHeaderHeight":12.5,"templateFooterHeight":4.0,"annotationColor":"#FFA500","titleAccentColor":"#39a1df","stepNumberColor":"#39a1df","stepNumberTextColor":"#ffffff"}],"activePresetId":"standard"})");

  // The raw string leaves the backslashes to JSON, so the name holds a quote, a backslash, a
  // control character and a tab. They must be escaped the same way when written, while é stays as
  // it is. The long height must keep every digit, and the snake_case keys come back in camelCase
  // with the missing fields filled in.
  auto aliased = presets_bundle_from_text(
      R"({"presets":[{"id":"a","name":"q\"\\\u0001\t é","pdf_template_path":"p","template_header_height":12.300000190734863}],"active_preset_id":"a"})");
  ASSERT_TRUE(aliased.ok()) << aliased.error();
  auto written = serialize_presets_bundle(*aliased);
  ASSERT_TRUE(written.ok());
  EXPECT_EQ(
      *written,
      R"({"presets":[{"id":"a","name":"q\"\\\u0001\t é","pdfTemplatePath":"p","templateHeaderHeight":12.300000190734863,"templateFooterHeight":0.0,"annotationColor":"#FFA500","titleAccentColor":"#39a1df","stepNumberColor":"#39a1df","stepNumberTextColor":"#ffffff"}],"activePresetId":"a"})");
  auto again = presets_bundle_from_text(*written);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *aliased);
}

TEST(PresetJson, AHeightWithoutJsonFormIsRefusedNotWrittenAsNull) {
  auto bundle = builtin_presets_bundle();
  // nlohmann::json writes NaN as null, and the reader refuses a null height. A bundle stored that
  // way could not be loaded again, so writing has to fail instead.
  bundle.presets[0].template_header_height = std::nan("");
  auto text = serialize_presets_bundle(bundle);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error(), "serialize export presets");
}

}  // namespace
}  // namespace tesmora::db
