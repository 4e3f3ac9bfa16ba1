// Preset packs through tesmora-cmd: the eight keys and the templates go from
// one installation to another; guide packs and presets are kept apart; a
// pack whose presets would lead out of the templates folder changes nothing.

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>

#include "seeded_guides.h"
#include "util/hash.h"

namespace tesmora::e2e {
namespace {

namespace fs = std::filesystem;

// Moves presets between installations as a pack and checks what arrives, what stays behind and
// which packs are refused. The first test goes all the way: save a bundle in one installation,
// export it, inspect the archive and merge it in another. The others start from a real exported
// pack and swap the bundle text or the kind, so that one thing at a time is out of the ordinary. A
// refused merge must leave the stored bundle as it was. Steps that build on each other are
// separate runs.
TEST(PresetPack, CarriesTheKeysAndTemplatesAndTheMergeAppliesThem) {
  CmdEnv source, target;
  const std::string templ = write_band_template(source);
  seed_guide(source, "6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b", "Not in the pack", {{"click", "One", 64, 64}});
  Json preset = band_preset(templ);
  preset["id"] = "3c2b1a09-8f7e-4d6c-9b5a-4e3d2c1b0a9f";
  Json bundle = {{"presets", {preset}}, {"activePresetId", preset["id"]}};
  auto saved = source.run({call(1, "save_export_presets_bundle", {{"bundle", bundle}})});
  ASSERT_EQ(saved.ok(1), nullptr) << saved.stderr_text;
  write_setting(source, "collaboration_display_name", "Not in the pack either");
  const fs::path zip = source.root() / "presets.zip";
  // The blank before the path is trimmed: the later calls find the archive under the path without
  // it.
  auto r = source.run({call(1, "export_tesmora_preset_pack", {{"destinationPath", " " + zip.string()}})});
  ASSERT_EQ(r.ok(1), nullptr) << r.stderr_text;
  EXPECT_TRUE(r.records_with("event").empty());

  auto inspected = target.run({call(1, "inspect_backup_archive", {{"zipPath", zip.string()}})}).ok(1);
  EXPECT_EQ(inspected["archiveKind"], "preset_pack");
  EXPECT_EQ(inspected["projects"], Json::array());
  // Only the band preset was saved; the default one has been put before it.
  EXPECT_EQ(inspected["presetNames"], Json::array({"Default", "Bands"}));

  auto merged = target.run({call(1, "import_tesmora_presets_merge", {{"sourceZipPath", zip.string()}}),
                            call(2, "get_export_presets_bundle")});
  ASSERT_EQ(merged.exit_code, 0) << merged.stderr_text;
  const Json result = merged.ok(1);
  EXPECT_EQ(result["appliedKeys"].size(), 8u);
  EXPECT_EQ(result["appliedKeys"][0], "export_presets_json");
  EXPECT_GE(result["copiedTemplateFiles"].get<int>(), 2);  // the band template and the built-in one
  // A template path is relative to the storage folder, so the same path must lead to the same
  // bytes in both installations.
  EXPECT_EQ(read_file(target.storage_dir() / templ), read_file(source.storage_dir() / templ));
  EXPECT_EQ(read_setting(target, "pdf_template_path"), templ);
  EXPECT_EQ(read_setting(target, "collaboration_display_name"), std::nullopt);
  const auto events = merged.records_with("event");
  EXPECT_EQ(events.back(), (Json{{"event", "presets_merge_completed"}, {"payload", 8}}));
  // Progress ends at 0.95; the finish is told by the completed event alone, whose payload is the
  // number of applied keys.
  EXPECT_EQ(event_payloads(merged, "backup_import_progress").back(), 0.95f);
  EXPECT_EQ(target.run({call(1, "get_projects", {{"libraryId", "local"}})}).ok(1), Json::array());
}

// A pack made by hand: the database of a real preset pack with its bundle
// text replaced, under a manifest of the given kind.
fs::path hand_made_pack(const CmdEnv& env, const fs::path& real, const std::string& name, const std::string& kind,
                        const std::string& bundle_text) {
  // The text is bound to the question mark, so quotes in the JSON need no escaping, and REPLACE
  // takes the place of the row already there.
  return edited_pack(env, real, name, kind, "REPLACE INTO settings (key, value) VALUES ('export_presets_json', ?)",
                     bundle_text);
}

TEST(PresetPack, WrongKindsAndHostilePresetsChangeNothing) {
  CmdEnv env;
  ensure_storage(env);
  // Read while the bundle is still untouched; it is dereferenced below, so the row must exist by
  // now.
  const auto before = read_setting(env, "export_presets_json");
  const fs::path presets = env.root() / "p.zip";
  ASSERT_EQ(env.run({call(1, "export_tesmora_preset_pack", {{"destinationPath", presets.string()}})}).ok(1), nullptr);
  // The bundle in here is a good one, so the kind alone is the reason for the refusal.
  const fs::path guide_pack = hand_made_pack(env, presets, "guides", "guide_pack", *before);
  // The path begins with the templates folder, but two of its three .. undo branding and
  // export_preset_templates and the third leaves the storage folder.
  const fs::path escaping = hand_made_pack(
      env, presets, "escaping", "preset_pack",
      R"({"presets":[{"id":"standard","name":"X","pdfTemplatePath":"branding/export_preset_templates/../../../etc/passwd"}],"activePresetId":"standard"})");
  const fs::path unreadable = hand_made_pack(env, presets, "unreadable", "preset_pack", "not a bundle");

  // One call per run: merges exclude each other.
  auto merge = [&](const std::string& cmd, Json args) { return env.run({call(1, cmd, args)}).error(1); };
  EXPECT_EQ(merge("import_tesmora_presets_merge", {{"sourceZipPath", guide_pack.string()}}),
            "This archive does not contain presets.");
  EXPECT_EQ(merge("import_tesmora_presets_merge", {{"sourceZipPath", escaping.string()}}),
            "The archive's presets name a template outside the templates folder: "
            "branding/export_preset_templates/../../../etc/passwd");
  const std::string unread = merge("import_tesmora_presets_merge", {{"sourceZipPath", unreadable.string()}});
  // Only the start is compared, since the rest is the detail of the parse failure.
  EXPECT_EQ(unread.rfind("The archive's export presets cannot be read: ", 0), 0u) << unread;
  EXPECT_EQ(merge("import_tesmora_guides_merge",
                  {{"sourceZipPath", presets.string()}, {"projectIds", {"6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b"}}}),
            "This archive does not contain guides.");
  EXPECT_EQ(merge("import_tesmora_presets_merge", {{"sourceZipPath", " "}}), "Path cannot be empty.");
  EXPECT_EQ(read_setting(env, "export_presets_json"), before);
}

// The preset rules read a template path of blanks only as no template, and
// the pack writer keeps it as the user left it: such a pack merges.
TEST(PresetPack, APresetWithABlankTemplatePathMerges) {
  CmdEnv env;
  ensure_storage(env);
  const fs::path presets = env.root() / "p.zip";
  ASSERT_EQ(env.run({call(1, "export_tesmora_preset_pack", {{"destinationPath", presets.string()}})}).ok(1), nullptr);
  // In a raw string \t stays two characters, which the JSON parser turns into a tab; the second
  // path is thus blanks of two sorts.
  const fs::path blank =
      hand_made_pack(env, presets, "blank", "preset_pack",
                     R"({"presets":[{"id":"standard","name":"Default","pdfTemplatePath":" "},)"
                     R"({"id":"5b8e2f1a-0c3d-4e6f-9a7b-2d4c6e8f0a1b","name":"Blank","pdfTemplatePath":"  \t "}],)"
                     R"("activePresetId":"standard"})");
  auto merged = env.run({call(1, "import_tesmora_presets_merge", {{"sourceZipPath", blank.string()}})});
  ASSERT_EQ(merged.exit_code, 0) << merged.stderr_text;
  EXPECT_EQ(merged.ok(1)["appliedKeys"][0], "export_presets_json");
  const Json bundle = env.run({call(1, "get_export_presets_bundle")}).ok(1);
  ASSERT_EQ(bundle["presets"].size(), 2u) << bundle.dump();
  EXPECT_EQ(bundle["presets"][1]["name"], "Blank") << bundle.dump();
}

}  // namespace
}  // namespace tesmora::e2e
