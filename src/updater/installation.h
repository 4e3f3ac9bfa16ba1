#pragma once

// Where the running program is installed. An installation is the folder that
// `cmake --install` filled: <root>/bin/tesmora beside the marker file
// <root>/share/tesmora/installation, the program's desktop entry, metadata
// and icons, and nothing of other programs (an update replaces the whole
// folder).

#include <filesystem>
#include <string_view>

#include "util/result.h"

namespace tesmora::updater {

inline constexpr std::string_view kInstallationMarker = "share/tesmora/installation";
inline constexpr std::string_view kProgramPath = "bin/tesmora";

struct Installation {
  std::filesystem::path root;
};

// The installation of the program at `executable`. Errors: "Tesmora runs from
// <folder>, which is not an installation (a build folder, for instance), so
// no update is installed." and "The installation folder <root> holds files of
// other programs, so no update is installed into it."
Result<Installation> find_installation(const std::filesystem::path& executable);

// Whether `folder` holds only what an installation holds: the folders bin
// (programs named tesmora*) and share (the folder tesmora).
bool holds_only_an_installation(const std::filesystem::path& folder);

}  // namespace tesmora::updater
