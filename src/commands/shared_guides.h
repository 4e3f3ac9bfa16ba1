#pragma once

// The commands of shared guides: their edit locks, their availability and
// moving guides between the local library and team libraries.

#include "core/call.h"

namespace tesmora::commands {

// libraryId, projectId: true when this machine may edit the guide.
Result<core::Json> acquire_edit_lock(core::Call& call);
// libraryId, projectId: null.
Result<core::Json> abandon_edit_lock(core::Call& call);
// libraryId, projectId: null.
Result<core::Json> release_edit_lock(core::Call& call);
// libraryIds, projectId: null.
Result<core::Json> release_edit_locks(core::Call& call);
// libraryId, sinceVersion?: [{project_id, available, reason?,
// cache_version?, disk_version?, damaged_file?, unpublished? (this
// machine's edits wait to be published)}]. With sinceVersion, {"version"}
// alone while the list is the one of that version, else {"version",
// "availability"} (see answer_versions.h).
Result<core::Json> get_shared_guide_availability(core::Call& call);
// libraryId, projectId: the new local guide made from the newest edits of
// the shared guide that could not be published.
Result<core::Json> restore_set_aside_edits(core::Call& call);
// libraryId, projectId: null.
Result<core::Json> move_to_local(core::Call& call);
// libraryId, projectId, createMissingFolder: null.
Result<core::Json> move_to_library(core::Call& call);

}  // namespace tesmora::commands
