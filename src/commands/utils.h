#pragma once

// Where the data lives, showing a place on disk, and the update manifest.

#include "app/call.h"

namespace tesmora::commands {

// The local storage folder as text (not created or checked).
Result<app::Json> get_storage_path(app::Call& call);
// libraryId (optional): the storage root of that library.
Result<app::Json> get_storage_path_for_id(app::Call& call);
// path: opens a folder, or the folder of a file with the file selected, or
// the folder that would hold a missing path. Does not wait for the file manager.
Result<app::Json> open_folder(app::Call& call);
// url: the JSON body the server sends for it.
Result<app::Json> fetch_updater_manifest(app::Call& call);

}  // namespace tesmora::commands
