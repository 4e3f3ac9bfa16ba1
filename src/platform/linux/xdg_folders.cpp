/*
 * Works out the program's per-user folders from environment variables, the home folder and the
 * password database. A request goes through base_dir, which falls back to home. The data folder is
 * only computed as a path, while the cache and state folders continue through private_dir, which
 * touches the disk. Nothing is remembered between calls, so each one reads the environment again
 * and, for private folders, repeats the checks.
 */
#include "platform/linux/xdg_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tesmora::platform::linux_backend {
namespace fs = std::filesystem;
namespace {

constexpr const char* kAppId = "com.tesmora.desktop";
constexpr const char* kPrivateName = "tesmora";

std::optional<std::string> home_from_passwd(uid_t uid) {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system names no limit, hence the fixed size. An entry too big for
  // the buffer makes getpwuid_r fail, which ends as nullopt.
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  // A user without an entry is no error to getpwuid_r: it returns 0 and leaves `found` null, so
  // both are tested.
  if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) != 0 || !found || !pw.pw_dir || !*pw.pw_dir) {
    return std::nullopt;
  }
  // pw_dir points into `buf`, so the text has to be copied before the buffer goes away.
  return std::string(pw.pw_dir);
}

// Creates the missing folders of `dir` with mode 0700, as the base-directory
// rules ask for a base folder that does not exist yet.
Status make_base_dirs(const fs::path& dir) {
  fs::path partial;
  for (const auto& part : dir) {
    partial /= part;
    // For /home/u/.cache this tries /, /home, /home/u and /home/u/.cache in turn; EEXIST just
    // means that the step is already there.
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      return err(fmt::format("Could not create the folder {}: {}", partial.string(), std::strerror(errno)));
    }
  }
  return {};
}

// Creates `dir` with mode 0700 if missing, then checks what stands there
// without following a link.
Status make_private_dir(const fs::path& dir, uid_t owner) {
  bool created = ::mkdir(dir.c_str(), 0700) == 0;
  if (!created && errno != EEXIST) {
    return err(fmt::format("Could not create the folder {}: {}", dir.string(), std::strerror(errno)));
  }
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) {
    return err(fmt::format("Could not read the folder {}: {}", dir.string(), std::strerror(errno)));
  }
  // lstat reports a link as a link, never as a directory, so this test must precede the next one
  // to give its own message.
  if (S_ISLNK(st.st_mode)) {
    return err(fmt::format("The folder {} is a symbolic link; refusing to use it.", dir.string()));
  }
  if (!S_ISDIR(st.st_mode)) return err(fmt::format("The path {} is not a folder.", dir.string()));
  if (st.st_uid != owner) {
    return err(fmt::format("The folder {} belongs to another user; refusing to use it.", dir.string()));
  }
  // mkdir's mode passes through the umask; make sure a new folder is private.
  if (created && ::chmod(dir.c_str(), 0700) != 0) {
    return err(fmt::format("Could not set the permissions of {}: {}", dir.string(), std::strerror(errno)));
  }
  return {};
}

}  // namespace

XdgFolders::XdgFolders(Options options) : options_(std::move(options)) {}

Result<fs::path> XdgFolders::home() const {
  auto home = options_.getenv("HOME");
  if (home && !home->empty()) return fs::path(*home);
  if (auto from_db = home_from_passwd(options_.owner)) return fs::path(*from_db);
  return err("The home folder is not known (HOME is not set).");
}

Result<fs::path> XdgFolders::base_dir(const char* variable, const char* home_relative) const {
  auto value = options_.getenv(variable);
  if (value && !value->empty() && fs::path(*value).is_absolute()) return fs::path(*value);
  // An unknown home is an error only here, when the variable did not settle the answer.
  return TRY(home()) / home_relative;
}

Result<fs::path> XdgFolders::private_dir(const char* variable, const char* home_relative) const {
  fs::path base = TRY(base_dir(variable, home_relative));
  // The base comes first because the mkdir in make_private_dir adds a single level and fails if
  // the parent is missing.
  TRY(make_base_dirs(base));
  fs::path dir = base / kPrivateName;
  TRY(make_private_dir(dir, options_.owner));
  return dir;
}

// Creates and checks nothing, so the returned folder may not exist yet.
Result<fs::path> XdgFolders::app_data_dir() const { return TRY(base_dir("XDG_DATA_HOME", ".local/share")) / kAppId; }

Result<fs::path> XdgFolders::cache_dir() const { return private_dir("XDG_CACHE_HOME", ".cache"); }

Result<fs::path> XdgFolders::state_dir() const { return private_dir("XDG_STATE_HOME", ".local/state"); }

std::shared_ptr<XdgFolders> make_xdg_folders() {
  XdgFolders::Options options;
  options.getenv = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
  };
  // Folders made by mkdir belong to the effective user, so a new one passes the owner check.
  options.owner = ::geteuid();
  return std::make_shared<XdgFolders>(std::move(options));
}

}  // namespace tesmora::platform::linux_backend
