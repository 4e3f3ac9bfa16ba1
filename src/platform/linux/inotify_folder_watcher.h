#pragma once

#include <memory>

#include "platform/folder_watcher.h"

namespace tesmora::platform::linux_backend {

// inotify on the folder and every folder below it (links not followed);
// folders made later are added as they appear, and what a new folder
// already holds is reported as new.
std::shared_ptr<FolderWatcher> make_inotify_folder_watcher();

}  // namespace tesmora::platform::linux_backend
