#include "updater/installation.h"

#include <fmt/format.h>

namespace tesmora::updater {

namespace fs = std::filesystem;

bool holds_only_an_installation(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if ((name != "bin" && name != "share") || it->is_symlink(ec) || !it->is_directory(ec)) return false;
    for (fs::directory_iterator inner(it->path(), ec); !ec && inner != end; inner.increment(ec)) {
      const std::string child = inner->path().filename().string();
      if (name == "bin" ? !child.starts_with("tesmora") : child != "tesmora") return false;
    }
  }
  return !ec;
}

Result<Installation> find_installation(const fs::path& executable) {
  std::error_code ec;
  const fs::path program = fs::weakly_canonical(executable, ec);
  const fs::path folder = program.parent_path();
  const fs::path root = folder.parent_path();
  if (ec || folder.filename() != "bin" || !fs::is_regular_file(root / kInstallationMarker, ec)) {
    return err(fmt::format(
        "Tesmora runs from {}, which is not an installation (a build folder, for instance), so no update is installed.",
        folder.string()));
  }
  if (!holds_only_an_installation(root)) {
    return err(fmt::format("The installation folder {} holds files of other programs, so no update is installed into it.",
                           root.string()));
  }
  return Installation{root};
}

}  // namespace tesmora::updater
