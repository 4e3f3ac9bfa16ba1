/*
 * Checks the storage path and open-folder commands through CoreHarness, and calls two plain
 * helpers directly: path_to_text and http_reason_phrase. The harness's folders and opener can be
 * told to fail, and the opener keeps a list of requests that a test compares with what it expects.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "core/library_roots.h"
#include "support/core_harness.h"
#include "util/http_reason.h"

namespace tesmora::commands {
namespace {

using test::Json;

TEST(StoragePath, ReportsAnUnknownDataFolder) {
  test::CoreHarness core;
  ASSERT_TRUE(core.start().ok());
  EXPECT_EQ(core.call("get_storage_path").value(), (core.dir / "app-data" / "storage").string());
  // The failure is set after a call that succeeded, so the error below shows that the folder is
  // looked up on each call and not remembered from start-up.
  core.folders->fail_app_data("HOME is not set");
  auto r = core.call("get_storage_path");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Could not determine application data directory: HOME is not set");
}

TEST(StoragePath, PathsThatAreNotUtf8GetReplacementCharacters) {
  // A lone E9 byte is not valid UTF-8. It becomes U+FFFD, the three bytes EF BF BD, and the text
  // around it stays as it was.
  EXPECT_EQ(core::path_to_text("/data/caf\xe9/x"), "/data/caf\xef\xbf\xbd/x");
  EXPECT_EQ(core::path_to_text("/data/caf\xc3\xa9"), "/data/caf\xc3\xa9");
}

TEST(OpenFolder, AFileManagerThatCannotStartIsTheAnswer) {
  test::CoreHarness core;
  core.opener->fail_with("Could not start xdg-open: No such file or directory");
  auto r = core.call("open_folder", {{"path", core.dir.path().string()}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Could not start xdg-open: No such file or directory");
  EXPECT_EQ(core.call("open_folder", Json::object()).error(),
            "invalid args `path` for command `open_folder`: missing required key");
}

TEST(OpenFolder, ALinkToAFileShowsTheLinkSelectedAndALinkToAFolderOpensIt) {
  test::CoreHarness core;
  std::ofstream(core.dir / "real.pdf") << "%PDF";
  std::filesystem::create_symlink(core.dir / "real.pdf", core.dir / "link.pdf");
  std::filesystem::create_directory_symlink(core.dir.path(), core.dir / "folder-link");
  // The target does not exist, so there is nothing to open or select; the request falls back to
  // the folder that contains the link.
  std::filesystem::create_symlink(core.dir / "gone", core.dir / "dangling");
  ASSERT_TRUE(core.call("open_folder", {{"path", (core.dir / "link.pdf").string()}}).ok());
  ASSERT_TRUE(core.call("open_folder", {{"path", (core.dir / "folder-link").string()}}).ok());
  ASSERT_TRUE(core.call("open_folder", {{"path", (core.dir / "dangling").string()}}).ok());
  using Request = platform::testing::RecordingOpener::Request;
  // The paths are the links as given, not their targets: "link.pdf" is revealed, not "real.pdf".
  EXPECT_EQ(core.opener->requests(), (std::vector<Request>{{"reveal_file", core.dir / "link.pdf"},
                                                           {"open_folder", core.dir / "folder-link"},
                                                           {"open_folder", core.dir.path()}}));
}

TEST(HttpReason, StandardPhrasesOnly) {
  EXPECT_EQ(http_reason_phrase(404), "Not Found");
  EXPECT_EQ(http_reason_phrase(304), "Not Modified");
  EXPECT_EQ(http_reason_phrase(200), "OK");
  EXPECT_EQ(http_reason_phrase(511), "Network Authentication Required");
  // 299 lies in the success range but has no standard phrase, so the answer is empty rather than a
  // general one for its class; 0 and 999 are not HTTP status codes at all.
  EXPECT_EQ(http_reason_phrase(299), std::nullopt);
  EXPECT_EQ(http_reason_phrase(0), std::nullopt);
  EXPECT_EQ(http_reason_phrase(999), std::nullopt);
}

}  // namespace
}  // namespace tesmora::commands
