// An export that dies while writing (here: the file size limit's signal, as
// a full disk or a crash would cut it off) leaves the previous export at the
// target whole: the bytes go to a temporary name that is renamed at the end.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>

#include "file_size_limit.h"
#include "images/png_encode.h"
#include "seeded_guides.h"

namespace tesmora::e2e {
namespace {

namespace fs = std::filesystem;

TEST(ExportWrite, AnExportCutOffMidWriteLeavesThePreviousFileWhole) {
  CmdEnv env;
  const std::string id = "6f1c2a9e-3b4d-4e5f-8a7b-1c2d3e4f5a6b";
  std::vector<SeedStep> steps;
  for (int i = 0; i < 4; ++i) steps.push_back({"click", "Click " + std::to_string(i + 1), 1280, 720, std::nullopt});
  seed_guide(env, id, "Guide", steps);
  // Screenshots of noise, so the page is megabytes whatever the PNG coder packs.
  std::mt19937 random(1);
  for (const auto& entry : fs::recursive_directory_iterator(env.storage_dir())) {
    if (entry.path().extension() != ".png") continue;
    RgbaImage noise(1280, 720, 255);
    for (size_t i = 0; i < noise.pixels.size(); ++i)
      if (i % 4 != 3) noise.pixels[i] = static_cast<uint8_t>(random());
    ASSERT_TRUE(images::write_png_file(entry.path(), noise).ok());
  }
  fs::create_directories(env.root() / "out");
  const fs::path target = env.root() / "out" / "guide.html";
  std::ofstream(target, std::ios::binary) << "the previous export";

  CmdResult r;
  {
    FileSizeLimit limit(200 * 1024);  // the page is larger; the database and protocol files are not
    r = env.run({call(1, "export_project_to_html", {{"id", id}, {"targetPath", target.string()}})});
  }
  ASSERT_EQ(r.exit_code, 128 + SIGXFSZ) << "the write was to be cut off\n" << r.stderr_text;
  EXPECT_TRUE(read_file(target) == "the previous export") << read_file(target).substr(0, 80);

  // Without the limit the export replaces it.
  r = env.run({call(1, "export_project_to_html", {{"id", id}, {"targetPath", target.string()}})});
  EXPECT_EQ(r.ok(1), nullptr);
  EXPECT_EQ(read_file(target).substr(0, 15), "<!DOCTYPE html>");
}

}  // namespace
}  // namespace tesmora::e2e
