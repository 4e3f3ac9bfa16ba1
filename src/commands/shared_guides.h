#pragma once

// The commands of shared guides: their edit locks, their availability and
// moving guides between the local library and team libraries.

#include "app/call.h"

namespace tesmora::commands {

// libraryId, projectId: true when this machine may edit the guide.
Result<app::Json> acquire_edit_lock(app::Call& call);
// libraryId, projectId: null.
Result<app::Json> abandon_edit_lock(app::Call& call);
// libraryId, projectId: null.
Result<app::Json> release_edit_lock(app::Call& call);
// libraryIds, projectId: null.
Result<app::Json> release_edit_locks(app::Call& call);
// libraryId: [{project_id, available, reason?, cache_version?, disk_version?,
// unpublished? (this machine's edits wait to be published)}].
Result<app::Json> get_shared_guide_availability(app::Call& call);
// libraryId, projectId: the new local guide made from the newest edits of
// the shared guide that could not be published.
Result<app::Json> restore_set_aside_edits(app::Call& call);
// libraryId, projectId: null.
Result<app::Json> move_to_local(app::Call& call);
// libraryId, projectId, createMissingFolder: null.
Result<app::Json> move_to_library(app::Call& call);

}  // namespace tesmora::commands
