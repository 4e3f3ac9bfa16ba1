#pragma once

// The commands on whole guides: list, create, retitle and delete.

#include "app/call.h"

namespace tesmora::commands {

inline constexpr std::string_view kTitleEmpty = "Title cannot be empty.";

// libraryId?: the library's guides, newest first; a team library's list
// shows the edit locks of other machines from its lock files.
Result<app::Json> get_projects(app::Call& call);
// title, description?, libraryId?: the new guide.
Result<app::Json> create_project(app::Call& call);
// id, title, description?, libraryId?: null.
Result<app::Json> update_project(app::Call& call);
// id, libraryId?: the row with its steps, then the guide's folder; null.
Result<app::Json> delete_project(app::Call& call);

}  // namespace tesmora::commands
