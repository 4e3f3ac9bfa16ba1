/*
 * Checks which stored relative paths may be turned into a file below the branding folder. Each
 * case runs against a real directory tree, because a link on disk can lead out of the folder even
 * when the text of the path looks right.
 */
#include "db/branding_paths.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace tesmora::db {
namespace {

namespace fs = std::filesystem;

TEST(BrandingPaths, OnlyPathsInsideTheBrandingFolderResolve) {
  test::TempDir dir;
  fs::create_directories(dir.path() / "branding" / "export_preset_templates");
  fs::create_directories(dir.path() / "elsewhere");
  // "branding/out/a.png" has nothing wrong in its text; it is refused because this link leads
  // outside.
  fs::create_symlink(dir.path() / "elsewhere", dir.path() / "branding" / "out");
  struct Case {
    std::string relative;
    std::string inside;
    bool resolves;
  };
  // Backslashes count as separators, and logo.png resolves although no such file was made. Dot
  // segments and double slashes are refused rather than tidied up, and the folder itself is not a
  // file inside it.
  const std::vector<Case> cases{
      {"branding/logo.png", "branding", true},
      {"branding\\logo.png", "branding", true},
      {"branding/export_preset_templates/a.png", "branding/export_preset_templates", true},
      {"branding/logo.png", "branding/export_preset_templates", false},
      {"branding", "branding", false},
      {"/etc/passwd", "branding", false},
      {"C:/x/branding/a.png", "branding", false},
      {"branding/../tesmora.db", "branding", false},
      {"branding/./logo.png", "branding", false},
      {"branding//logo.png", "branding", false},
      {"projects/a.png", "branding", false},
      {"branding/out/a.png", "branding", false},
      {"", "branding", false},
  };
  for (const auto& c : cases) {
    auto r = resolve_branding_file(dir.path(), c.relative, c.inside);
    EXPECT_EQ(r.has_value(), c.resolves) << c.relative;
  }
  EXPECT_EQ(resolve_branding_file(dir.path(), "branding/logo.png").value(), dir.path() / "branding" / "logo.png");
}

}  // namespace
}  // namespace tesmora::db
