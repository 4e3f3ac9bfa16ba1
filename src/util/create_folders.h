#pragma once

// Creating a folder with its missing parents, with an error that names the
// folder: "Cannot create folder <path>: <reason>". A start-up failure shown
// to a user must say which place on disk is wrong.

#include <filesystem>

#include "util/result.h"

namespace tesmora {

Status create_folders(const std::filesystem::path& folder);

}  // namespace tesmora
