/*
 * Checks the template, heights and colours an export works with, which come either from the flat
 * settings keys or from a preset passed with the call. The same heights can give different
 * results, because they are scaled down when a template is in use. The two sources also differ in
 * how they treat blank paths and empty colours, so each has its own table.
 */
#include "db/export_branding.h"

#include <gtest/gtest.h>

#include <map>

#include "db/export_presets.h"
#include "db/pool_open.h"
#include "db/settings.h"
#include "support/temp_dir.h"

namespace tesmora::db {
namespace {

// The heights are floats here although presets hold doubles. The default annotation colour lets a
// case name a colour just when it expects another one.
struct Want {
  std::optional<std::string> path;
  float header, footer;
  std::string annotation = "#FFA500";
};

void expect_branding(const ExportBranding& b, const Want& w, const std::string& name) {
  EXPECT_EQ(b.template_path, w.path) << name;
  EXPECT_EQ(b.header_height, w.header) << name;
  EXPECT_EQ(b.footer_height, w.footer) << name;
  EXPECT_EQ(b.annotation_color, w.annotation) << name;
  // No case sets this colour or the next, so the defaults must come through from both sources.
  EXPECT_EQ(b.title_accent_color, "#39a1df") << name;
  EXPECT_EQ(b.step_number_text_color, "#ffffff") << name;
}

TEST(ExportBranding, FromTheFlatKeys) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> keys;
    Want want;
  };
  // With a template, 30 and 20 add up to 50 and come back as 24 and 16, which is both times 40/50.
  // Without one they stay 30 and 20. A path of blanks counts as a template here.
  const std::vector<Case> cases{
      {"no keys", {}, {std::nullopt, 0, 0}},
      {"no template, 30/20",
       {{"pdf_template_path", ""}, {"template_header_height", "30"}, {"template_footer_height", "20"}},
       {std::nullopt, 30, 20}},
      {"template, 30/20",
       {{"pdf_template_path", "t.png"}, {"template_header_height", "30"}, {"template_footer_height", "20"}},
       {"t.png", 24, 16}},
      {"header not a number", {{"template_header_height", "tall"}}, {std::nullopt, 0, 0}},
      {"blank template path counts",
       {{"pdf_template_path", "   "}, {"template_header_height", "30"}, {"template_footer_height", "20"}},
       {"   ", 24, 16}},
      {"empty colour keeps default", {{"annotation_color", ""}}, {std::nullopt, 0, 0}},
      {"colour", {{"annotation_color", "red"}}, {std::nullopt, 0, 0, "red"}},
  };
  for (const auto& c : cases) {
    // A new database per case keeps the keys of one case out of the next.
    test::TempDir d;
    auto pool = open_local_pool(d.path() / "tesmora.db").value();
    for (const auto& [k, v] : c.keys) ASSERT_TRUE(write_setting(pool, k, v).ok());
    expect_branding(load_export_branding(pool, std::nullopt), c.want, c.name);
  }
}

TEST(ExportBranding, AfterAFreshStartAndFromAPreset) {
  test::TempDir d;
  auto pool = open_local_pool(d.path() / "tesmora.db").value();
  ASSERT_TRUE(initialize_export_presets(pool, d.path()).ok());
  expect_branding(load_export_branding(pool, std::nullopt),
                  {"branding/export_preset_templates/Tesmora.png", 12.5f, 4.0f}, "fresh");

  // A preset sent with the export is used as it is; no setting is read.
  ASSERT_TRUE(write_setting(pool, "export_presets_json", "{").ok());
  struct Case {
    std::string name;
    std::string path;
    double header, footer;
    std::string annotation;
    Want want;
  };
  // Unlike the flat keys, a blank path in a preset means no template, and an empty colour is kept.
  // In the second case 35.5 + 10 = 45.5, and scaling by 40/45.5 gives 31.209 and 8.791, expected
  // here rounded to two decimals.
  const std::vector<Case> cases{
      {"blank template", "   ", 30, 20, "#FFA500", {std::nullopt, 30, 20}},
      {"template", "t.png", 35.5, 10, "#FFA500", {"t.png", 31.21f, 8.79f}},
      {"empty colour stays empty", "", 0, 0, "", {std::nullopt, 0, 0, ""}},
  };
  for (const auto& c : cases) {
    ExportPreset p;
    p.id = "a";
    p.pdf_template_path = c.path;
    p.template_header_height = c.header;
    p.template_footer_height = c.footer;
    p.annotation_color = c.annotation;
    expect_branding(load_export_branding(pool, p), c.want, c.name);
  }
}

}  // namespace
}  // namespace tesmora::db
