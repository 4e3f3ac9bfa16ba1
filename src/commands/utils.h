#pragma once

// Where the data lives, showing a place on disk, and the update manifest.

#include "core/call.h"

namespace tesmora::commands {

// The local storage folder as text (not created or checked).
Result<core::Json> get_storage_path(core::Call& call);
// libraryId (optional): the storage root of that library.
Result<core::Json> get_storage_path_for_id(core::Call& call);
// path: opens a folder, or the folder of a file with the file selected, or
// the folder that would hold a missing path. Does not wait for the file manager.
Result<core::Json> open_folder(core::Call& call);
// url: the JSON body the server sends for it.
Result<core::Json> fetch_updater_manifest(core::Call& call);

}  // namespace tesmora::commands
