#pragma once

// The commands on whole guides: list, create, retitle and delete.

#include "core/call.h"

namespace tesmora::commands {

inline constexpr std::string_view kTitleEmpty = "Title cannot be empty.";

// libraryId?, sinceVersion?: the library's guides, newest first; a team
// library's list shows the edit locks of other machines from its lock
// files. With sinceVersion, {"version"} alone while the list is the one of
// that version, else {"version", "projects"} (see answer_versions.h).
Result<core::Json> get_projects(core::Call& call);
// The guide rows get_projects leaves out because they cannot be read:
// [{"id": ..., "reason": ...}].
Result<core::Json> get_unreadable_projects(core::Call& call);
// title, description?, libraryId?: the new guide.
Result<core::Json> create_project(core::Call& call);
// id, title, description?, libraryId?: null.
Result<core::Json> update_project(core::Call& call);
// id, libraryId?: the row with its steps, then the guide's folder; null.
Result<core::Json> delete_project(core::Call& call);

}  // namespace tesmora::commands
