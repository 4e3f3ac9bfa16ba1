/*
 * Follows the export presets through the settings table: the first start, the takeover of older
 * flat keys, the applying of a changed bundle and the default template image on disk. The bundle
 * lives as JSON under export_presets_json, and the active preset is mirrored into seven flat keys.
 * initialize_export_presets has to run before a bundle can be read. Unreadable JSON in that row
 * makes both starting and applying fail, and the row stays as it was.
 */
#include "db/export_presets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "db/default_template_image.h"
#include "db/pool_open.h"
#include "db/preset_rules.h"
#include "db/settings.h"
#include "support/temp_dir.h"

namespace tesmora::db {
namespace {

namespace fs = std::filesystem;

// Compared as text, so key order and number form matter: the footer is 4.0 in the JSON but "4" in
// its flat key.
const std::string kBuiltinText =
    R"({"presets":[{"id":"standard","name":"Default","pdfTemplatePath":"branding/export_preset_templates/Tesmora.png","templateHeaderHeight":12.5,"templateFooterHeight":4.0,"annotationColor":"#FFA500","titleAccentColor":"#39a1df","stepNumberColor":"#39a1df","stepNumberTextColor":"#ffffff"}],"activePresetId":"standard"})";

// flat() returns values in this order, and the expected lists in the tests rely on it.
const std::vector<std::string> kFlatKeys{"pdf_template_path",     "template_header_height", "template_footer_height",
                                         "annotation_color",      "title_accent_color",     "step_number_color",
                                         "step_number_text_color"};

// Gives each test its own database. The "storage" folder is not made beforehand, so opening the
// pool has to create it. pool is declared after dir and is therefore destroyed first, before the
// directory object goes away.
class ExportPresetsStorage : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_local_pool(dir.path() / "storage" / "tesmora.db");
    // A fatal failure here keeps the test body from running with an unopened pool.
    ASSERT_TRUE(opened.ok()) << opened.error();
    pool = *opened;
  }
  // ASSERT_TRUE returns from this helper only; the calling test is marked as failed but goes on.
  void set(std::string_view key, std::string_view value) { ASSERT_TRUE(write_setting(pool, key, value).ok()); }
  std::optional<std::string> get(std::string_view key) { return read_setting(pool, key).value(); }
  std::vector<std::string> flat() {
    std::vector<std::string> out;
    // The marker keeps a key that was never written apart from one that holds an empty text.
    for (const auto& k : kFlatKeys) out.push_back(get(k).value_or("<absent>"));
    return out;
  }
  ExportPresetsBundle stored() { return get_presets_bundle(pool).value(); }
  fs::path storage() const { return dir.path() / "storage"; }

  test::TempDir dir;
  Pool pool;
};

TEST_F(ExportPresetsStorage, AFreshStartStoresTheBuiltInBundleAndMirrorsIt) {
  ASSERT_TRUE(initialize_export_presets(pool, storage()).ok());
  EXPECT_EQ(get("export_presets_json"), kBuiltinText);
  EXPECT_EQ(flat(), (std::vector<std::string>{"branding/export_preset_templates/Tesmora.png", "12.5", "4", "#FFA500",
                                              "#39a1df", "#39a1df", "#ffffff"}));
  // A second start writes the same again.
  ASSERT_TRUE(initialize_export_presets(pool, storage()).ok());
  EXPECT_EQ(get("export_presets_json"), kBuiltinText);
}

TEST_F(ExportPresetsStorage, OlderFlatKeysBecomeTheFirstBundle) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> keys;
    std::string want_path;
    double want_header, want_footer;
    std::string want_annotation;
  };
  const std::string user_template = "branding/export_preset_templates/old.png";
  // Without a template path the built-in one is used. The built-in heights 12.5 and 4 come in when
  // neither height is stored; if just one is, the other becomes 0, as in "header 20". A user
  // template with 0/0 keeps its zeros, and 30/20 is stored scaled to 24/16. Numbers are read
  // leniently: "12,5" gives 12.5 and " 4" gives 4. An empty colour takes the default, a blank one
  // stays.
  const std::vector<Case> cases{
      {"template, 30/20, red",
       {{"pdf_template_path", user_template},
        {"template_header_height", "30"},
        {"template_footer_height", "20"},
        {"annotation_color", "red"}},
       user_template,
       24,
       16,
       "red"},
      {"template, 0/0",
       {{"pdf_template_path", user_template}, {"template_header_height", "0"}, {"template_footer_height", "0"}},
       user_template,
       0,
       0,
       "#FFA500"},
      {"no template, 0/10",
       {{"pdf_template_path", ""}, {"template_header_height", "0"}, {"template_footer_height", "10"}},
       std::string(kBuiltinTemplatePath),
       0,
       10,
       "#FFA500"},
      {"no template, header 20",
       {{"template_header_height", "20"}},
       std::string(kBuiltinTemplatePath),
       20,
       0,
       "#FFA500"},
      {"no heights", {}, std::string(kBuiltinTemplatePath), 12.5, 4, "#FFA500"},
      {"decimal comma, leading blank",
       {{"template_header_height", "12,5"}, {"template_footer_height", " 4"}},
       std::string(kBuiltinTemplatePath),
       12.5,
       4,
       "#FFA500"},
      {"plus sign", {{"template_header_height", "+7.5"}}, std::string(kBuiltinTemplatePath), 7.5, 0, "#FFA500"},
      {"empty colour", {{"annotation_color", ""}}, std::string(kBuiltinTemplatePath), 12.5, 4, "#FFA500"},
      {"blank colour", {{"annotation_color", "   "}}, std::string(kBuiltinTemplatePath), 12.5, 4, "   "},
      // "NaN" reads as a number that is not zero; it must not be stored as null.
      {"legacy NaN",
       {{"pdf_template_path", user_template}, {"template_header_height", "NaN"}, {"template_footer_height", "4"}},
       user_template,
       0,
       4,
       "#FFA500"},
  };
  for (const auto& c : cases) {
    test::TempDir d;
    auto p = open_local_pool(d.path() / "tesmora.db").value();
    for (const auto& [k, v] : c.keys) ASSERT_TRUE(write_setting(p, k, v).ok());
    auto init = initialize_export_presets(p, d.path());
    ASSERT_TRUE(init.ok()) << c.name << ": " << init.error();
    auto b = get_presets_bundle(p);
    ASSERT_TRUE(b.ok()) << c.name << ": " << b.error();
    // Stops the test before presets[0] is read from an empty list.
    ASSERT_EQ(b->presets.size(), 1u) << c.name;
    const auto& s = b->presets[0];
    EXPECT_EQ(s.id, "standard") << c.name;
    EXPECT_EQ(s.name, "Default") << c.name;
    EXPECT_EQ(s.pdf_template_path, c.want_path) << c.name;
    EXPECT_EQ(s.template_header_height, c.want_header) << c.name;
    EXPECT_EQ(s.template_footer_height, c.want_footer) << c.name;
    EXPECT_EQ(s.annotation_color, c.want_annotation) << c.name;
    EXPECT_EQ(s.title_accent_color, "#39a1df") << c.name;
    EXPECT_EQ(b->active_preset_id, "standard") << c.name;
    // What a start stores, the next start reads.
    EXPECT_TRUE(initialize_export_presets(p, d.path()).ok()) << c.name;
  }
}

TEST_F(ExportPresetsStorage, BlankJsonCountsAsAbsentAndBrokenJsonIsNeverOverwritten) {
  set("export_presets_json", "   ");
  // A row of blanks is treated like a missing row, so reading asks for initialization instead of
  // reporting a parse error.
  EXPECT_EQ(get_presets_bundle(pool).error(), "Export presets not initialized.");
  ASSERT_TRUE(initialize_export_presets(pool, storage()).ok());
  EXPECT_EQ(get("export_presets_json"), kBuiltinText);

  set("export_presets_json", "{");
  auto init = initialize_export_presets(pool, storage());
  ASSERT_FALSE(init.ok());
  // rfind with position 0 tests whether the message starts with this text. The parser's own words
  // follow in the parentheses and are left open.
  EXPECT_EQ(init.error().rfind("settings.export_presets_json is present but invalid (", 0), 0u) << init.error();
  EXPECT_NE(init.error().find("); refusing to discard it \u2014 fix or remove this setting row."), std::string::npos);
  EXPECT_EQ(get("export_presets_json"), "{");
  // The new bundle is valid, yet applying it is refused, since it would replace the row that
  // cannot be read.
  EXPECT_FALSE(apply_presets_bundle(pool, builtin_presets_bundle()).ok());
  EXPECT_EQ(get("export_presets_json"), "{");
}

TEST_F(ExportPresetsStorage, ApplyKeepsTheStoredBuiltInPresetAndMirrorsTheActiveOne) {
  ASSERT_TRUE(initialize_export_presets(pool, storage()).ok());
  ExportPresetsBundle changed = stored();
  // These edits to the built-in preset must be dropped on apply, while the new user preset is
  // taken.
  changed.presets[0].name = "Renamed";
  changed.presets[0].annotation_color = "blue";
  ExportPreset user;
  user.id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  user.name = "Mine";
  user.pdf_template_path = "branding/export_preset_templates/mine.png";
  user.template_header_height = 30;
  user.template_footer_height = 20;
  // Inserting at the front moves the built-in preset to index 1, which also shows that the given
  // order is kept and the built-in one is not moved back to the top.
  changed.presets.insert(changed.presets.begin(), user);
  changed.active_preset_id = user.id;

  ASSERT_TRUE(apply_presets_bundle(pool, changed).ok());
  auto b = stored();
  ASSERT_EQ(b.presets.size(), 2u);
  EXPECT_EQ(b.presets[0].id, user.id);
  EXPECT_EQ(b.presets[1], builtin_default_preset());
  // The mirror holds the heights as scaled for the template: 30 + 20 = 50 shrinks to 40 in total,
  // so 24 and 16 are written.
  EXPECT_EQ(flat(), (std::vector<std::string>{"branding/export_preset_templates/mine.png", "24", "16", "#FFA500",
                                              "#39a1df", "#39a1df", "#ffffff"}));

  ExportPresetsBundle twice = b;
  // The same id now occurs twice. The whole bundle must be refused and the stored one left
  // untouched.
  twice.presets.push_back(b.presets[0]);
  auto refused = apply_presets_bundle(pool, twice);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Duplicate preset id: " + user.id);
  EXPECT_EQ(stored(), b);
}

TEST_F(ExportPresetsStorage, ReadsFlatHeightsAndWritesThemPositionally) {
  struct Case {
    std::string stored;
    double want;
  };
  // This reader is stricter than the takeover of old keys: a leading blank or a decimal comma
  // gives 0 here instead of 12.5. An exponent is accepted, and a negative value is not clamped.
  for (const auto& c : std::vector<Case>{
           {"12.5", 12.5}, {"4", 4}, {" 12.5", 0}, {"12,5", 0}, {"x", 0}, {"", 0}, {"1e2", 100}, {"-3", -3}}) {
    set("h", c.stored);
    EXPECT_EQ(read_setting_f64(pool, "h"), c.want) << c.stored;
  }
  EXPECT_EQ(read_setting_f64(pool, "never written"), 0.0);
  // Heights are written without an exponent, even at 1e-7 and 1e21. Whole numbers lose their ".0",
  // and 12.300000190734863 keeps all its digits so that it reads back as the same double.
  for (const auto& [value, text] :
       std::vector<std::pair<double, std::string>>{{24.0, "24"},
                                                   {12.5, "12.5"},
                                                   {4.0, "4"},
                                                   {12.300000190734863, "12.300000190734863"},
                                                   {1e-7, "0.0000001"},
                                                   {1e21, "1000000000000000000000"}}) {
    EXPECT_EQ(format_flat_height(value), text);
  }
}

TEST_F(ExportPresetsStorage, TheTemplateImageIsWrittenOnceAndNeverReplaced) {
  fs::path image = storage() / "branding" / "export_preset_templates" / "Tesmora.png";
  ASSERT_TRUE(ensure_default_template_image(storage()).ok());
  std::ifstream in(image, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(bytes, default_template_png());
  // PNG, 1190 x 1683, 8-bit RGB.
  ASSERT_GT(bytes.size(), 33u);
  EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // PNG stores numbers with the highest byte first. The width 1190 is 00 00 04 A6, that is 4 * 256
  // + 166. The casts matter where char is signed: A6 would otherwise count as -90 and spoil the
  // sum.
  auto be32 = [&](std::size_t at) {
    return (unsigned char)bytes[at] << 24 | (unsigned char)bytes[at + 1] << 16 | (unsigned char)bytes[at + 2] << 8 |
           (unsigned char)bytes[at + 3];
  };
  EXPECT_EQ(be32(16), 1190u);
  EXPECT_EQ(be32(20), 1683u);
  EXPECT_EQ(bytes[24], 8);
  EXPECT_EQ(bytes[25], 2);

  { std::ofstream(image, std::ios::binary | std::ios::trunc) << "mine"; }
  // The image now holds other bytes, and a second call must succeed without restoring the default,
  // so a user's own picture survives.
  ASSERT_TRUE(ensure_default_template_image(storage()).ok());
  std::ifstream again(image, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>()), "mine");

  test::TempDir other;
  // A folder in the image's place must not pass for an image that is already there.
  fs::create_directories(other.path() / "branding" / "export_preset_templates" / "Tesmora.png");
  EXPECT_FALSE(ensure_default_template_image(other.path()).ok());
}

}  // namespace
}  // namespace tesmora::db
