/*
 * Decides whether the running program sits in a folder that an update may replace as a whole.
 * find_installation derives the root from the executable's path and demands the marker file;
 * holds_only_an_installation then walks the tree, where one foreign file or symlink is enough to
 * refuse.
 */
#include "updater/installation.h"

#include <fmt/format.h>

#include <string>
#include <vector>

namespace tesmora::updater {

namespace fs = std::filesystem;

namespace {

// A file `cmake --install` lays out, by its path below the installation:
// the programs, the program's own share folder, and its registration with
// the desktop (entry, metadata, icons in the hicolor theme).
bool is_installed_file(const fs::path& relative) {
  std::vector<std::string> parts;
  for (const auto& part : relative) parts.push_back(part.string());
  if (parts.size() == 2 && parts[0] == "bin") return parts[1].starts_with("tesmora");
  if (parts.size() < 2 || parts[0] != "share") return false;
  if (parts[1] == "tesmora") return true;
  if (parts.size() == 3 && parts[1] == "applications") return parts[2] == "com.tesmora.desktop.desktop";
  if (parts.size() == 3 && parts[1] == "metainfo") return parts[2] == "com.tesmora.desktop.metainfo.xml";
  // In share/icons/hicolor/48x48/apps/com.tesmora.desktop.png the size folder is parts[3], which
  // may have any name.
  return parts.size() == 6 && parts[1] == "icons" && parts[2] == "hicolor" && parts[4] == "apps" &&
         (parts[5] == "com.tesmora.desktop.png" || parts[5] == "com.tesmora.desktop.svg");
}

}  // namespace

bool holds_only_an_installation(const fs::path& folder) {
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    // Tested before is_directory, which follows links and would let a link to a folder pass.
    if (it->is_symlink(ec)) return false;
    if (it->is_directory(ec)) continue;
    if (!is_installed_file(it->path().lexically_relative(folder))) return false;
  }
  // A folder that cannot be opened or stepped through ends the loop with ec set, and a tree not
  // fully seen is refused.
  return !ec;
}

Result<Installation> find_installation(const fs::path& executable) {
  std::error_code ec;
  // Resolves symlinks, so a program started through a link is judged by where it really lies.
  const fs::path program = fs::weakly_canonical(executable, ec);
  const fs::path folder = program.parent_path();
  const fs::path root = folder.parent_path();
  if (ec || folder.filename() != "bin" || !fs::is_regular_file(root / kInstallationMarker, ec)) {
    return err(fmt::format(
        "Tesmora runs from {}, which is not an installation (a build folder, for instance), so no update is installed.",
        folder.string()));
  }
  if (!holds_only_an_installation(root)) {
    return err(fmt::format(
        "The installation folder {} holds files of other programs, so no update is installed into it.", root.string()));
  }
  return Installation{root};
}

}  // namespace tesmora::updater
