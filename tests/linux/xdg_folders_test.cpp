/*
 * Exercises the lookup of the app data, cache and state folders against real directories, since
 * modes, links and owners can be checked only on disk. Most tests inject an environment map and an
 * expected owner through folders_with, so the process environment plays no part in them; the last
 * one goes through make_xdg_folders instead. app_data_dir just names a path, while cache_dir and
 * state_dir also create their folder and check it before answering.
 */
#include "platform/linux/xdg_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "support/temp_dir.h"

namespace tesmora::platform::linux_backend {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The lambda holds its own copy of env, so the returned XdgFolders does not depend on the caller's
// map. A missing name gives nullopt, while an empty value is passed on as an empty string, which
// lets a test tell "unset" from "set to nothing".
XdgFolders folders_with(std::map<std::string, std::string> env, uid_t owner = ::geteuid()) {
  return XdgFolders(XdgFolders::Options{[env](const char* name) -> std::optional<std::string> {
                                          auto it = env.find(name);
                                          if (it == env.end()) return std::nullopt;
                                          return it->second;
                                        },
                                        owner});
}

mode_t mode_of(const fs::path& p) {
  // lstat reports on the entry itself and does not follow a link. The 07777 mask drops the file
  // type but keeps the setuid, setgid and sticky bits, so a comparison with 0700 fails on those
  // too.
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

TEST(XdgFolders, AppDataFollowsXdgDataHomeOrTheDefault) {
  TempDir home;
  std::string h = home.path().string();
  // An empty or relative XDG_DATA_HOME falls back to .local/share under HOME, exactly as an unset
  // one does; the absolute /srv/data is taken as it is.
  struct Case {
    std::map<std::string, std::string> env;
    fs::path expected;
  } cases[] = {
      {{{"HOME", h}}, home.path() / ".local/share/com.tesmora.desktop"},
      {{{"HOME", h}, {"XDG_DATA_HOME", "/srv/data"}}, "/srv/data/com.tesmora.desktop"},
      {{{"HOME", h}, {"XDG_DATA_HOME", ""}}, home.path() / ".local/share/com.tesmora.desktop"},
      {{{"HOME", h}, {"XDG_DATA_HOME", "relative/data"}}, home.path() / ".local/share/com.tesmora.desktop"},
  };
  for (const auto& c : cases) {
    auto dir = folders_with(c.env).app_data_dir();
    ASSERT_TRUE(dir.ok()) << dir.error();
    EXPECT_EQ(*dir, c.expected);
  }
  EXPECT_FALSE(fs::exists(home.path() / ".local"));  // not created here
}

TEST(XdgFolders, PrivateFoldersAreCreated0700) {
  TempDir home, state;
  auto folders = folders_with({{"HOME", home.path().string()},
                               {"XDG_CACHE_HOME", "not/absolute"},
                               {"XDG_STATE_HOME", (state.path() / "deep/state").string()}});
  auto cache = folders.cache_dir();
  ASSERT_TRUE(cache.ok()) << cache.error();
  EXPECT_EQ(*cache, home.path() / ".cache/tesmora");
  EXPECT_EQ(mode_of(*cache), 0700);
  // The parent was missing too, and must not end up more open than the folder inside it.
  EXPECT_EQ(mode_of(home.path() / ".cache"), 0700);

  auto st = folders.state_dir();
  ASSERT_TRUE(st.ok()) << st.error();
  EXPECT_EQ(*st, state.path() / "deep/state/tesmora");
  EXPECT_EQ(mode_of(*st), 0700);
  EXPECT_EQ(mode_of(state.path() / "deep"), 0700);

  // A second call finds them and keeps what is inside.
  std::ofstream(*cache / "keep").put('x');
  ASSERT_TRUE(folders.cache_dir().ok());
  EXPECT_TRUE(fs::exists(*cache / "keep"));
}

TEST(XdgFolders, RefusesLinksFilesAndForeignFolders) {
  TempDir home, elsewhere;
  fs::create_directories(home.path() / ".cache");
  // The link leads to an existing folder of the same user, so the link itself is the reason for
  // the refusal.
  fs::create_directory_symlink(elsewhere.path(), home.path() / ".cache/tesmora");
  fs::create_directories(home.path() / ".local/state");
  std::ofstream(home.path() / ".local/state/tesmora").put('x');
  auto folders = folders_with({{"HOME", home.path().string()}});

  auto cache = folders.cache_dir();
  ASSERT_FALSE(cache.ok());
  EXPECT_EQ(cache.error(),
            "The folder " + (home.path() / ".cache/tesmora").string() + " is a symbolic link; refusing to use it.");
  auto st = folders.state_dir();
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "The path " + (home.path() / ".local/state/tesmora").string() + " is not a folder.");

  TempDir other;
  // Giving a folder to another user normally needs privileges, so the expected owner is moved by
  // one instead and the test's own folder counts as foreign.
  auto foreign = folders_with({{"HOME", other.path().string()}}, ::geteuid() + 1).cache_dir();
  ASSERT_FALSE(foreign.ok());
  EXPECT_EQ(foreign.error(), "The folder " + (other.path() / ".cache/tesmora").string() +
                                 " belongs to another user; refusing to use it.");
}

TEST(XdgFolders, ProcessFoldersUseTheEnvironment) {
  auto folders = make_xdg_folders();
  auto dir = folders->app_data_dir();
  ASSERT_TRUE(dir.ok()) << dir.error();
  // The part before the last name depends on the machine running the test, so it is not compared.
  EXPECT_EQ(dir->filename(), "com.tesmora.desktop");
  EXPECT_TRUE(dir->is_absolute());
}

}  // namespace
}  // namespace tesmora::platform::linux_backend
