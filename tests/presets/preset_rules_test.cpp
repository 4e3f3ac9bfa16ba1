/*
 * Checks the rules for a bundle of export presets, that is, a list of presets plus the id of the
 * active one. Bundles built with preset() go through clamping, normalising, validating, repairing
 * and picking, and the outcome is compared with literal values. Normalising and repairing change
 * the bundle in place, while validating reports the first broken rule. The id "standard" links
 * them: normalising inserts it when missing, validating refuses a list without it, and repairing
 * can restore its built-in content.
 */
#include "db/preset_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tesmora::db {
namespace {

ExportPreset preset(std::string id, std::string path = "", double header = 0, double footer = 0) {
  ExportPreset p;
  p.id = std::move(id);
  // Read from p.id because id has already been moved from.
  p.name = p.id;
  p.pdf_template_path = std::move(path);
  p.template_header_height = header;
  p.template_footer_height = footer;
  return p;
}

std::vector<std::string> ids(const ExportPresetsBundle& b) {
  std::vector<std::string> out;
  for (const auto& p : b.presets) out.push_back(p.id);
  return out;
}

TEST(PresetRules, ClampsHeightsAtSinglePrecision) {
  struct Case {
    float header, footer, want_header, want_footer;
  };
  // Negative heights become 0. If the two then add up to more than 40, both are scaled down in
  // proportion to fit and rounded to two decimals: 35.5 and 10 make 45.5, so 35.5 * 40 / 45.5 =
  // 31.2088 gives 31.21, and 10 gives 8.79.
  const std::vector<Case> cases{
      {12.5f, 4, 12.5f, 4}, {30, 20, 24, 16},          {100, 100, 20, 20},         {150, -5, 40, 0},
      {20, 20, 20, 20},     {40, 0.5f, 39.51f, 0.49f}, {35.5f, 10, 31.21f, 8.79f}, {-1, 41, 0, 40},
  };
  for (const auto& c : cases) {
    auto [h, f] = clamp_template_heights(c.header, c.footer);
    EXPECT_EQ(h, c.want_header) << c.header << ", " << c.footer;
    EXPECT_EQ(f, c.want_footer) << c.header << ", " << c.footer;
  }
  // Widened to double, the results show their single-precision digits. A result kept in double
  // precision would be 31.21 and fail here.
  auto [h, f] = clamp_template_heights(35.5f, 10);
  EXPECT_EQ(static_cast<double>(h), 31.209999084472656);
  EXPECT_EQ(static_cast<double>(f), 8.789999961853027);
}

TEST(PresetRules, NormalisesTheList) {
  struct Case {
    std::string name;
    ExportPresetsBundle in;
    std::vector<std::string> want_ids;
    std::string want_active;
  };
  // A missing "standard" goes to the front, while an existing one keeps its place. Ids are
  // compared with case, and an unknown active id falls back to "standard".
  const std::vector<Case> cases{
      {"empty", {{}, "x"}, {"standard"}, "standard"},
      {"one user preset", {{preset("a")}, "a"}, {"standard", "a"}, "a"},
      {"unknown active", {{preset("a")}, "zzz"}, {"standard", "a"}, "standard"},
      {"standard stays third", {{preset("a"), preset("b"), preset("standard", "x")}, "b"}, {"a", "b", "standard"}, "b"},
      {"capital S does not count", {{preset("Standard")}, "Standard"}, {"standard", "Standard"}, "Standard"},
  };
  // Copied, because normalising rewrites the bundle in place and the table is const.
  for (auto c : cases) {
    normalize_presets_bundle(c.in);
    EXPECT_EQ(ids(c.in), c.want_ids) << c.name;
    EXPECT_EQ(c.in.active_preset_id, c.want_active) << c.name;
  }
}

TEST(PresetRules, NormalisesHeightsOnlyWithATemplateAndAlwaysToFiniteNumbers) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string path;
    double header, footer, want_header, want_footer;
  };
  // A path of spaces counts as no template. Without a template finite heights stay as they are,
  // even -5 and 250, but NaN becomes 0 and the infinities become 100 and 0. With one, the value
  // passes through float, so 12.3 comes back as 12.300000190734863 while 12.5 is exact.
  const std::vector<Case> cases{
      {"t.png", 30, 20, 24, 16},
      {"", 30, 20, 30, 20},
      {"   ", 30, 20, 30, 20},
      {"", -5, 250, -5, 250},
      {"t.png", 12.3, 4, 12.300000190734863, 4.0},
      {"t.png", 12.5, 4, 12.5, 4},
      // A legacy "NaN" setting must not survive: it has no JSON form.
      {"t.png", std::nan(""), 4, 0, 4},
      {"", std::nan(""), std::nan(""), 0, 0},
      {"t.png", inf, -inf, 40, 0},
      {"", inf, -inf, 100, 0},
  };
  for (const auto& c : cases) {
    ExportPresetsBundle b{{preset("standard", c.path, c.header, c.footer)}, "standard"};
    normalize_presets_bundle(b);
    EXPECT_EQ(b.presets[0].template_header_height, c.want_header) << c.path << " " << c.header;
    EXPECT_EQ(b.presets[0].template_footer_height, c.want_footer) << c.path << " " << c.footer;
    EXPECT_TRUE(serialize_presets_bundle(b).ok());
  }
}

TEST(PresetRules, ValidatesInOrder) {
  struct Case {
    std::string name;
    ExportPresetsBundle in;
    std::string want;  // empty: valid
  };
  // The invalid rows fix the order of the checks where they break two rules at once: empty list
  // before bad active id, missing "standard" before duplicates. With several duplicates, the id
  // whose repeat comes first in the list is named.
  const std::vector<Case> cases{
      {"empty list, bad active", {{}, "q"}, "At least one export preset is required."},
      {"no standard, repeats", {{preset("a"), preset("a")}, "a"}, "The built-in Default preset cannot be removed."},
      {"standard a a", {{preset("standard"), preset("a"), preset("a")}, "a"}, "Duplicate preset id: a"},
      {"a b a b",
       {{preset("standard"), preset("a"), preset("b"), preset("a"), preset("b")}, "a"},
       "Duplicate preset id: a"},
      {"two standard", {{preset("standard"), preset("standard")}, "standard"}, "Duplicate preset id: standard"},
      {"active b missing", {{preset("standard"), preset("a")}, "b"}, "Active preset id is not in the preset list."},
      {"valid", {{preset("standard"), preset("a")}, "a"}, ""},
  };
  for (const auto& c : cases) {
    auto r = validate_presets_bundle(c.in);
    if (c.want.empty()) {
      EXPECT_TRUE(r.ok()) << c.name;
    } else {
      ASSERT_FALSE(r.ok()) << c.name;
      EXPECT_EQ(r.error(), c.want) << c.name;
    }
  }
}

TEST(PresetRules, RepairsAndPicksTheActivePreset) {
  // A path of blanks makes the repair replace the whole "standard" preset, so the custom name and
  // colour are lost too. The other preset is left alone.
  ExportPresetsBundle blank{{preset("a"), preset("standard", "   ")}, "a"};
  blank.presets[1].name = "Mine";
  blank.presets[1].annotation_color = "red";
  repair_default_preset(blank);
  EXPECT_EQ(blank.presets[1], builtin_default_preset());
  EXPECT_EQ(blank.presets[0].id, "a");

  ExportPresetsBundle kept{{preset("standard", "x")}, "standard"};
  kept.presets[0].name = "Mine";
  repair_default_preset(kept);
  EXPECT_EQ(kept.presets[0].name, "Mine");

  // With a repeated id the first match wins. An unknown id picks the first preset in the list, not
  // "standard", and an empty list gives no value.
  ExportPresetsBundle list{{preset("a"), preset("b", "first"), preset("b", "second")}, "b"};
  EXPECT_EQ(active_preset(list)->pdf_template_path, "first");
  list.active_preset_id = "c";
  EXPECT_EQ(active_preset(list)->id, "a");
  EXPECT_FALSE(active_preset(ExportPresetsBundle{{}, "a"}).has_value());
}

}  // namespace
}  // namespace tesmora::db
