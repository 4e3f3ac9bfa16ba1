#pragma once

// Where the guides' data lives.

#include "core/call.h"

namespace tesmora::commands {

// The local storage folder as text (not created or checked).
Result<core::Json> get_storage_path(core::Call& call);

// libraryId (optional): the storage root of that library.
Result<core::Json> get_storage_path_for_id(core::Call& call);

}  // namespace tesmora::commands
