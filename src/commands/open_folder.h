#pragma once

// Showing a path in the file manager: a folder is opened, a file is shown
// selected in its folder, and a missing path opens the folder that would
// hold it (one level up only).

#include <string_view>

#include "core/call.h"
#include "platform/opener.h"
#include "util/result.h"

namespace tesmora::commands {

// `path` as the page sent it; White_Space at both ends is ignored.
Status show_path_in_file_manager(platform::Opener& opener, std::string_view path);

// path: opens a folder, or the folder of a file with the file selected, or
// the folder that would hold a missing path. Does not wait for the file manager.
Result<core::Json> open_folder(core::Call& call);

}  // namespace tesmora::commands
