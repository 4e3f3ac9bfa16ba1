// Merging guides of a pack into another library through tesmora-cmd: free
// titles and ids, steps and images, progress and the completion event, and
// a merge cut off at any step leaving no half guide.

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>

#include "seeded_guides.h"
#include "util/hash.h"

namespace tesmora::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kA = "6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b";
const std::string kB = "0b9d7c6e-5f4a-4b3c-9d2e-1f0a9b8c7d6e";
const std::string kMissing = "1a2b3c4d-5e6f-4a0b-8c1d-2e3f4a5b6c7d";

// A pack of "Alpha" (two steps with screenshots) and "Beta" (one step, no
// screenshot) from a library of its own.
fs::path make_pack(const CmdEnv& source) {
  seed_guide(source, kA, "Alpha", {{"click", "One", 64, 64}, {"click", "Two", 64, 64}});
  seed_guide(source, kB, "Beta", {{"information", "Note", 0, 0}});
  const fs::path zip = source.root() / "pack.zip";
  auto r =
      source.run({call(1, "export_tesmora_guide_pack", {{"destinationPath", zip.string()}, {"projectIds", {kA, kB}}})});
  EXPECT_EQ(r.ok(1), nullptr) << r.stderr_text;
  return zip;
}

std::map<std::string, Json> guides_by_title(const CmdEnv& env) {
  std::map<std::string, Json> out;
  for (const auto& g : env.run({call(1, "get_projects", {{"libraryId", "local"}})}).ok(1)) out[g["title"]] = g;
  return out;
}

// The guide's steps, each checked to have its image where it says.
std::size_t whole_steps(const CmdEnv& env, const std::string& id) {
  auto steps = env.run({call(1, "get_steps", {{"projectId", id}, {"libraryId", "local"}})}).ok(1);
  for (const auto& s : steps) {
    const std::string image = s["image_path"];
    if (image != "NONE") EXPECT_TRUE(fs::is_regular_file(env.storage_dir() / image)) << image;
  }
  return steps.size();
}

TEST(GuideMerge, AddsGuidesUnderFreeTitlesAndIdsWithStepsAndImages) {
  CmdEnv source, target;
  const fs::path zip = make_pack(source);
  seed_guide(target, "9e8d7c6b-5a4f-4e3d-8c2b-1a0f9e8d7c6b", "Alpha", {});
  auto r = target.run(
      {call(1, "import_tesmora_guides_merge", {{"sourceZipPath", zip.string()}, {"projectIds", {kA, kMissing, kB}}})});
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.ok(1), (Json{{"importedCount", 2}, {"skippedMissing", {kMissing}}}));
  const auto progress = event_payloads(r, "backup_import_progress");
  ASSERT_GE(progress.size(), 4u);
  EXPECT_EQ(progress.front(), 0.04f);
  EXPECT_EQ(std::vector<float>(progress.end() - 3, progress.end()),
            (std::vector<float>{0.45f + 0.5f * 1 / 3, 0.45f + 0.5f * 3 / 3, 0.98f}));
  const auto done = r.records_with("event");
  EXPECT_EQ(done.back(), (Json{{"event", "guides_merge_completed"}, {"payload", 2}}));

  auto guides = guides_by_title(target);
  ASSERT_TRUE(guides.contains("Alpha (imported)"));
  ASSERT_TRUE(guides.contains("Beta"));
  EXPECT_EQ(guides["Alpha (imported)"]["id"], kA) << "a free id is kept";
  EXPECT_EQ(whole_steps(target, kA), 2u);
  EXPECT_EQ(whole_steps(target, kB), 1u);

  // Again: new ids, the next free titles.
  auto again =
      target.run({call(1, "import_tesmora_guides_merge", {{"sourceZipPath", zip.string()}, {"projectIds", {kA}}})});
  EXPECT_EQ(again.ok(1)["importedCount"], 1);
  guides = guides_by_title(target);
  ASSERT_TRUE(guides.contains("Alpha (imported 2)"));
  EXPECT_NE(guides["Alpha (imported 2)"]["id"], kA);
  EXPECT_EQ(whole_steps(target, guides["Alpha (imported 2)"]["id"]), 2u);
}

TEST(GuideMerge, Refusals) {
  CmdEnv env;
  ensure_storage(env);
  // A preset pack, made by hand: its manifest says so.
  const fs::path preset = env.root() / "preset.zip";
  {
    int code = 0;
    zip_t* z = zip_open(preset.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    static const std::string manifest =
        R"({"formatVersion":1,"exportedAtUnixSecs":1,"exporterAppSemver":"1","entries":[],"archiveKind":"preset_pack"})";
    zip_file_add(z, "tesmora_backup_manifest.json", zip_source_buffer(z, manifest.data(), manifest.size(), 0), 0);
    ASSERT_EQ(zip_close(z), 0);
  }
  auto r = env.run({
      call(1, "import_tesmora_guides_merge", {{"sourceZipPath", " "}, {"projectIds", {kA}}}),
      call(2, "import_tesmora_guides_merge", {{"sourceZipPath", preset.string()}, {"projectIds", {"x"}}}),
      call(3, "import_tesmora_guides_merge",
           {{"sourceZipPath", (env.root() / "no.zip").string()}, {"projectIds", Json::array()}}),
      call(4, "import_tesmora_guides_merge", {{"sourceZipPath", preset.string()}, {"projectIds", Json::array()}}),
      call(5, "import_tesmora_guides_merge", {{"sourceZipPath", preset.string()}, {"projectIds", {kA}}}),
  });
  EXPECT_EQ(r.error(1), "Path cannot be empty.");
  EXPECT_EQ(r.error(2), "Invalid identifier format.");
  EXPECT_EQ(r.error(3), "Archive file does not exist or is unreadable.");
  EXPECT_EQ(r.error(4), "Select at least one guide to import.");
  EXPECT_EQ(r.error(5), "This archive does not contain guides.");
}

// Every chosen guide is checked before any is imported: a bad second guide
// leaves the first out too, and the merge can be made again once fixed.
// A merge unpacks the database and the chosen guides' folders of the
// archive, never the rest: cut off while it copies, the work folder holds
// no picture of a guide it does not take in.
TEST(GuideMerge, UnpacksOnlyTheChosenGuidesOfTheArchive) {
  CmdEnv source, target;
  seed_guide(source, kA, "Alpha", {{"click", "One", 64, 64}});
  seed_guide(source, kB, "Beta", {{"click", "Two", 64, 64}});
  const fs::path zip = source.root() / "pack.zip";
  ASSERT_EQ(
      source.run({call(1, "export_tesmora_guide_pack", {{"destinationPath", zip.string()}, {"projectIds", {kA, kB}}})})
          .ok(1),
      nullptr);
  ensure_storage(target);
  OwnTmpdir tmp;
  auto cut =
      target.run({call(1, "import_tesmora_guides_merge", {{"sourceZipPath", zip.string()}, {"projectIds", {kB}}})},
                 {"--crash-at-step", "images copied"});
  ASSERT_EQ(cut.exit_code, 99) << cut.stderr_text;
  std::vector<std::string> unpacked;
  for (const auto& e : fs::recursive_directory_iterator(tmp.path()))
    if (e.is_regular_file() && e.path().string().find("/storage/") != std::string::npos)
      unpacked.push_back(e.path().string().substr(e.path().string().find("/storage/") + 1));
  std::sort(unpacked.begin(), unpacked.end());
  ASSERT_EQ(unpacked.size(), 2u) << testing::PrintToString(unpacked);
  EXPECT_EQ(unpacked[0].rfind("storage/projects/" + kB + "/images/", 0), 0u) << unpacked[0];
  EXPECT_EQ(unpacked[1], "storage/tesmora.db");
}

TEST(GuideMerge, ABadGuideAmongTheChosenImportsNone) {
  CmdEnv source, target;
  seed_guide(source, kA, "Alpha", {{"information", "First", 0, 0}});
  seed_guide(source, kB, "Beta", {{"information", "Note", 0, 0}});
  const fs::path real = source.root() / "real.zip";
  ASSERT_EQ(
      source.run({call(1, "export_tesmora_guide_pack", {{"destinationPath", real.string()}, {"projectIds", {kA, kB}}})})
          .ok(1),
      nullptr);
  ensure_storage(target);
  const fs::path bad = edited_pack(target, real, "bad_second", "guide_pack",
                                   "UPDATE steps SET image_path = '/etc/passwd' WHERE project_id = '" + kB + "'");
  auto r =
      target.run({call(1, "import_tesmora_guides_merge", {{"sourceZipPath", bad.string()}, {"projectIds", {kA, kB}}})});
  EXPECT_EQ(r.error(1),
            "The archive's guide \"Beta\" has, in its step 1, a screenshot path that leads outside the library "
            "(/etc/passwd), so the archive is not used.");
  EXPECT_EQ(target.run({call(1, "get_projects", {{"libraryId", "local"}})}).ok(1), Json::array());
}

TEST(GuideMerge, IdsAndImagePathsFromTheArchiveAreChecked) {
  CmdEnv source, target;
  seed_guide(source, kB, "Beta", {{"information", "Note", 0, 0}});
  const fs::path real = source.root() / "real.zip";
  ASSERT_EQ(
      source.run({call(1, "export_tesmora_guide_pack", {{"destinationPath", real.string()}, {"projectIds", {kB}}})})
          .ok(1),
      nullptr);
  ensure_storage(target);
  // A step whose image lies outside its guide's folder: refused, nothing kept.
  const fs::path outside =
      edited_pack(target, real, "outside", "guide_pack", "UPDATE steps SET image_path = '/etc/passwd'");
  auto r =
      target.run({call(1, "import_tesmora_guides_merge", {{"sourceZipPath", outside.string()}, {"projectIds", {kB}}})});
  EXPECT_EQ(r.error(1),
            "The archive's guide \"Beta\" has, in its step 1, a screenshot path that leads outside the library "
            "(/etc/passwd), so the archive is not used.");
  EXPECT_EQ(target.run({call(1, "get_projects", {{"libraryId", "local"}})}).ok(1), Json::array());
  // An id in braces is a UUID text, but not one the program writes: refused,
  // nothing kept.
  const std::string braced = "{" + kB + "}";
  const fs::path odd = edited_pack(target, real, "braced", "guide_pack",
                                   "UPDATE projects SET id = '" + braced +
                                       "'; "
                                       "UPDATE steps SET project_id = '" +
                                       braced + "';");
  r = target.run({call(1, "import_tesmora_guides_merge", {{"sourceZipPath", odd.string()}, {"projectIds", {braced}}})});
  EXPECT_EQ(r.error(1), "The archive's guide \"Beta\" has an id that is not a lowercase UUID as Tesmora makes them (" +
                            braced + "), so the archive is not used.");
  EXPECT_EQ(target.run({call(1, "get_projects", {{"libraryId", "local"}})}).ok(1), Json::array());
}

TEST(GuideMerge, AMergeCutOffAtAnyStepLeavesNoHalfGuide) {
  CmdEnv source;
  const fs::path zip = make_pack(source);
  for (const char* at : {"guide written", "images copied", "guide committed"}) {
    SCOPED_TRACE(at);
    CmdEnv target;
    ensure_storage(target);
    auto r = target.run(
        {call(1, "import_tesmora_guides_merge", {{"sourceZipPath", zip.string()}, {"projectIds", {kA, kB}}})},
        {"--crash-at-step", at});
    ASSERT_EQ(r.exit_code, 99) << r.stderr_text;
    const auto guides = guides_by_title(target);
    // The first guide is there whole or not at all; the second never began.
    if (guides.contains("Alpha")) EXPECT_EQ(whole_steps(target, kA), 2u);
    EXPECT_EQ(guides.contains("Alpha"), std::string(at) == "guide committed");
    EXPECT_FALSE(guides.contains("Beta"));
    // A retry completes the merge.
    auto retry = target.run(
        {call(1, "import_tesmora_guides_merge", {{"sourceZipPath", zip.string()}, {"projectIds", {kA, kB}}})});
    EXPECT_EQ(retry.ok(1)["importedCount"], 2);
  }
}

}  // namespace
}  // namespace tesmora::e2e
