/*
 * Exercises the path from a local file name to an asset URL and back to a status and a file. A
 * temporary tree with two allowed folders and one outside them is filled with pictures, folders
 * and symbolic links, and `resolve_asset_request` is asked about each URL. 200 comes with the
 * resolved file, 404 stands for something inside the folders that is not served, and 403 for
 * whatever lies outside them.
 */
#include "platform/asset_scheme.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace tesmora::app {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of the statement, so the bytes are on file before a
  // test resizes or reads it. Binary mode keeps the `\r\n` of the PNG signature as written.
  std::ofstream(path, std::ios::binary) << text;
}

TEST(AssetScheme, ServesOnlyFilesUnderTheAllowedFolders) {
  test::TempDir dir;
  fs::path storage = dir / "storage", team = dir / "team", outside = dir / "outside";
  write(storage / "projects" / "p1" / "images" / "step 1.png", "png");
  write(team / "projects" / "p2" / "images" / "a.png", "png");
  write(outside / "secret.txt", "secret");
  fs::create_directories(storage / "folder");
  // The two links point opposite ways: this one sits in an allowed folder but leads out of it and
  // gets 403, while the next leads from one allowed folder into the other and is served.
  fs::create_symlink(outside / "secret.txt", storage / "link-out.txt");
  fs::create_symlink(storage / "projects", team / "link-in");
  // Pictures past what the program decodes: a file of 1 GB (sparse), and a
  // small one whose header names 20,000 by 20,000 pixels.
  write(team / "projects" / "p2" / "images" / "huge.png", "\x89PNG\r\n\x1a\n");
  fs::resize_file(team / "projects" / "p2" / "images" / "huge.png", 1ull << 30);
  const unsigned char header[] = {0x89, 'P', 'N', 'G',  '\r', '\n', 0x1a, '\n', 0,    0, 0, 13, 'I', 'H', 'D',
                                  'R',  0,   0,   0x4e, 0x20, 0,    0,    0x4e, 0x20, 8, 6, 0,  0,   0};
  // The header holds zero bytes, so its length is passed; a plain C string would end at the first
  // of them. Width and height are big-endian: 0x4e20 is 20,000.
  write(team / "projects" / "p2" / "images" / "wide.png",
        std::string(reinterpret_cast<const char*>(header), sizeof header) + std::string(64, '\0'));

  // The team folder is registered with a trailing separator.
  const std::vector<fs::path> roots{storage, fs::path(team.string() + "/")};
  struct Case {
    std::string url;
    int status;
    fs::path file;
  };
  // An outside path gets 403 whether or not the file exists, so the status does not tell the two
  // apart.
  const std::vector<Case> cases{
      {platform::asset_url((storage / "projects/p1/images/step 1.png").string()), 200,
       storage / "projects/p1/images/step 1.png"},
      {platform::asset_url((storage / "projects/p1/images/step 1.png").string()) + "?t=1700000000", 200,
       storage / "projects/p1/images/step 1.png"},
      {platform::asset_url((team / "projects/p2/images/a.png").string()) + "#x", 200,
       team / "projects/p2/images/a.png"},
      {platform::asset_url((team / "link-in/p1/images/step 1.png").string()), 200,
       storage / "projects/p1/images/step 1.png"},
      {platform::asset_url((storage / "projects/p1/images/missing.png").string()), 404, {}},
      {platform::asset_url((team / "projects/p2/images/huge.png").string()), 404, {}},
      {platform::asset_url((team / "projects/p2/images/wide.png").string()), 404, {}},
      {platform::asset_url((storage / "folder").string()), 404, {}},
      {platform::asset_url((outside / "secret.txt").string()), 403, {}},
      {platform::asset_url((outside / "missing.txt").string()), 403, {}},
      {platform::asset_url((storage / "../outside/secret.txt").string()), 403, {}},
      {platform::asset_url((storage / "link-out.txt").string()), 403, {}},
      {platform::asset_url("/etc/passwd"), 403, {}},
      {platform::asset_url("relative/path.png"), 403, {}},
      {platform::asset_url((storage / "projects").string() + std::string("\0/x", 3)), 403, {}},
      {"asset://localhost/", 403, {}},
  };
  for (const auto& c : cases) {
    auto lookup = platform::resolve_asset_request(c.url, roots);
    EXPECT_EQ(lookup.status, c.status) << c.url;
    if (c.status == 200) {
      // The answer names the real file: for `link-in` that is the picture under `storage`, not the
      // path through the link.
      EXPECT_EQ(lookup.file, fs::canonical(c.file)) << c.url;
    }
  }
}

TEST(AssetScheme, NothingIsServedBeforeFoldersAreSet) {
  test::TempDir dir;
  write(dir / "a.png", "png");
  // The file exists, yet an empty list of folders allows nothing, hence 403 and not 404.
  EXPECT_EQ(platform::resolve_asset_request(platform::asset_url((dir / "a.png").string()), {}).status, 403);
}

TEST(AssetScheme, UrlsEncodeThePathAsOneComponent) {
  EXPECT_EQ(platform::asset_url("/home/a b/é:x.png"), "asset://localhost/%2Fhome%2Fa%20b%2F%C3%A9%3Ax.png");
}

}  // namespace
}  // namespace tesmora::app
