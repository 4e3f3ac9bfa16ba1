#pragma once

// Installs an update package: a tar.gz of the program's files as
// `cmake --install` lays them out (bin/tesmora, share/tesmora/installation,
// ...). The package is unpacked into a new folder beside the installation,
// then the two are swapped by rename and the old files removed. Until the
// swap nothing of the installation changes; a failure leaves it as it was.

#include <filesystem>

#include <cstddef>

#include "updater/installation.h"
#include "util/result.h"

namespace tesmora::updater {

// Errors name the entry: "The update package holds an entry outside its
// folder: <name>", "The update package holds an entry that is not a regular
// file: <name>", "The update package is not a Tesmora installation (it has no
// bin/tesmora).", "The update package cannot be read: <why>", "The update
// could not be installed: <why>".
Status install_package(const std::filesystem::path& package, const Installation& installation);

// At start-up: removes the staging folders that installs killed midway left
// beside the installation (those of a running install are claimed and stay).
std::size_t remove_abandoned_staging(const Installation& installation);

}  // namespace tesmora::updater
