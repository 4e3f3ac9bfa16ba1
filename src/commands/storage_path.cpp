/*
 * Answers two folders as text: the local one comes from the folders service alone, while the root
 * of a given library also needs the state, so that command can fail where the first does not.
 */
#include "commands/storage_path.h"

#include "core/library_roots.h"
#include "core/state.h"
#include "db/storage_layout.h"

namespace tesmora::commands {

Result<core::Json> get_storage_path(core::Call& call) {
  auto dir = TRY(db::storage_dir(*call.app().services().folders));
  return core::Json(core::path_to_text(dir));
}

Result<core::Json> get_storage_path_for_id(core::Call& call) {
  auto library_id = TRY(call.optional_string("libraryId"));
  auto state = TRY(call.state());
  auto root = TRY(core::storage_root_for_library(call.app(), library_id, *state));
  return core::Json(core::path_to_text(root));
}

}  // namespace tesmora::commands
