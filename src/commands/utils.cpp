/*
 * Thin command bodies: each takes what it needs from the call, passes it to a helper and returns
 * the result as JSON. The first TRY that fails ends the command with that error.
 */
#include "commands/utils.h"

#include "app/library_roots.h"
#include "app/state.h"
#include "commands/open_folder.h"
#include "commands/updater_manifest.h"
#include "db/storage_layout.h"

namespace tesmora::commands {

Result<app::Json> get_storage_path(app::Call& call) {
  auto dir = TRY(db::storage_dir(*call.app().services().folders));
  return app::Json(app::path_to_text(dir));
}

Result<app::Json> get_storage_path_for_id(app::Call& call) {
  auto library_id = TRY(call.optional_string("libraryId"));
  // Read after the argument, so a malformed libraryId is reported ahead of an unregistered state.
  auto state = TRY(call.state());
  auto root = TRY(app::storage_root_for_library(call.app(), library_id, *state));
  return app::Json(app::path_to_text(root));
}

Result<app::Json> open_folder(app::Call& call) {
  auto path = TRY(call.string("path"));
  TRY(show_path_in_file_manager(*call.app().services().opener, path));
  return nullptr;
}

Result<app::Json> fetch_updater_manifest(app::Call& call) {
  auto url = TRY(call.string("url"));
  return fetch_manifest(url);
}

}  // namespace tesmora::commands
