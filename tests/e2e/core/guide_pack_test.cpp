// Guide packs through tesmora-cmd: the chosen guides only, with their images
// in byte order and their digests, and the refusals.

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>

#include "seeded_guides.h"
#include "util/hash.h"

namespace tesmora::e2e {
namespace {

namespace fs = std::filesystem;

// The ids and the titles sort in opposite ways: kPackedB starts with 0 and kPackedA with 6, while
// "Alpha" comes before "Beta". An order by id therefore cannot pass for an order by title.
const std::string kPackedA = "6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b";
const std::string kPackedB = "0b9d7c6e-5f4a-4b3c-9d2e-1f0a9b8c7d6e";
const std::string kC = "1a2b3c4d-5e6f-4a0b-8c1d-2e3f4a5b6c7d";

TEST(GuidePack, HoldsOnlyTheChosenGuidesWithTheirImagesInByteOrder) {
  CmdEnv env;
  seed_guide(env, kPackedA, "Alpha", {{"click", "One", 64, 64}, {"click", "Two", 64, 64}});
  seed_guide(env, kPackedB, "Beta", {{"click", "Three", 64, 64}});
  seed_guide(env, kC, "Gamma", {{"click", "Four", 64, 64}});
  const fs::path zip = env.root() / "out" / "pack.zip";
  auto r = env.run({call(1, "export_tesmora_guide_pack",
                         {{"destinationPath", zip.string()}, {"projectIds", {kPackedB, kPackedA}}})});
  ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
  ASSERT_EQ(r.ok(1), nullptr);

  const auto entries = zip_entries(zip);
  // Manifest, database, two images of Alpha and one of Beta; an image of Gamma would make six. The
  // fixed indexes below rely on this count, so a mismatch ends the test here.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].first, "tesmora_backup_manifest.json");
  EXPECT_EQ(entries[1].first, "storage/tesmora.db");
  const Json manifest = Json::parse(entries[0].second);
  EXPECT_EQ(manifest["archiveKind"], "guide_pack");
  std::vector<std::string> images;
  for (std::size_t i = 2; i < entries.size(); ++i) {
    images.push_back(entries[i].first);
    // Dropping the 8 characters of "storage/" turns the entry's name into a path under the storage
    // folder, whose file must hold the same bytes.
    EXPECT_EQ(entries[i].second, read_file(env.storage_dir() / entries[i].first.substr(8)));
  }
  // Grouped by guide id in ascending order (kPackedB < kPackedA), whatever the order chosen.
  EXPECT_TRUE(std::is_sorted(images.begin(), images.end()));
  for (const auto& name : images) EXPECT_EQ(name.find(kC), std::string::npos) << name;
  EXPECT_EQ(images[0].rfind("storage/projects/" + kPackedB + "/images/", 0), 0u);
  // The manifest does not list itself, so zip entry i pairs with manifest entry i - 1: the
  // database is entry 1 in the zip and 0 in the manifest.
  for (std::size_t i = 1; i < entries.size(); ++i) {
    EXPECT_EQ(manifest["entries"][i - 1]["path"], entries[i].first);
    EXPECT_EQ(manifest["entries"][i - 1]["sha256_hex"], sha256_hex(entries[i].second));
  }

  // Image names say nothing of the rows in the packed database, so the pack is read back: two
  // projects means that Gamma is not listed either.
  auto inspected = env.run({call(1, "inspect_backup_archive", {{"zipPath", zip.string()}})}).ok(1);
  EXPECT_EQ(inspected["archiveKind"], "guide_pack");
  ASSERT_EQ(inspected["projects"].size(), 2u);
  EXPECT_EQ(inspected["projects"][0]["title"], "Alpha");
  EXPECT_EQ(inspected["projects"][0]["stepCount"], 2);
  EXPECT_EQ(inspected["projects"][1]["title"], "Beta");
  EXPECT_EQ(inspected["presetNames"], Json::array()) << "a guide pack holds no settings";

  // The second name of the command does the same.
  auto alias = env.run({call(1, "export_guide_pack", {{"destinationPath", zip.string()}, {"projectIds", {kC}}})});
  ASSERT_EQ(alias.ok(1), nullptr);
  // Written over the first pack: manifest, database and Gamma's one image, with nothing left of
  // the earlier five entries.
  EXPECT_EQ(zip_entries(zip).size(), 3u);
}

TEST(GuidePack, Refusals) {
  CmdEnv env;
  ensure_storage(env);
  const std::string dest = (env.root() / "p.zip").string();
  auto r =
      env.run({call(1, "export_tesmora_guide_pack", {{"destinationPath", "  "}, {"projectIds", {"nope"}}}),
               call(2, "export_tesmora_guide_pack", {{"destinationPath", dest}, {"projectIds", {kPackedA, "nope"}}}),
               call(3, "export_tesmora_guide_pack", {{"destinationPath", dest}, {"projectIds", Json::array()}}),
               call(4, "export_tesmora_guide_pack", {{"destinationPath", "/"}, {"projectIds", {kPackedA}}})});
  // Call 1 has a blank path and a malformed id; the path's error is the one expected, so that
  // check must come first.
  EXPECT_EQ(r.error(1), "Path cannot be empty.");
  EXPECT_EQ(r.error(2), "Invalid identifier format.");
  EXPECT_EQ(r.error(3), "Pick at least one guide to include in the pack.");
  EXPECT_EQ(r.error(4), "Invalid ZIP path.");
  // Calls 2 and 3 both name this path, and a refusal must leave no file there.
  EXPECT_FALSE(fs::exists(dest));
}

}  // namespace
}  // namespace tesmora::e2e
