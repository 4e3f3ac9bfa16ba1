/*
 * Checks the page's arguments for exporting and importing guide and preset packs, then leaves the
 * archive work to the backup code. The exports pass the destination on as it came. The imports
 * trim the source path and refuse an empty one, a capture that is not idle or a missing archive
 * before the storage folder is looked up and the merge starts.
 */
#include "commands/packs.h"

#include <filesystem>
#include <system_error>

#include "backup/full_backup.h"
#include "backup/guide_merge.h"
#include "backup/guide_pack.h"
#include "backup/preset_merge.h"
#include "core/state.h"
#include "db/storage_layout.h"
#include "util/id.h"
#include "util/text.h"

namespace tesmora::commands {

Result<core::Json> export_tesmora_guide_pack(core::Call& call) {
  const std::string destination = TRY(call.string("destinationPath"));
  const std::vector<std::string> ids = TRY(call.string_list("projectIds"));
  auto state = TRY(call.state());
  TRY(backup::write_guide_pack(call.app(), *state, destination, ids));
  return nullptr;
}

Result<core::Json> export_tesmora_preset_pack(core::Call& call) {
  const std::string destination = TRY(call.string("destinationPath"));
  auto state = TRY(call.state());
  TRY(backup::write_preset_pack(call.app(), *state, destination));
  return nullptr;
}

Result<core::Json> import_tesmora_guides_merge(core::Call& call) {
  const std::string source(trim_unicode_whitespace(TRY(call.string("sourceZipPath"))));
  const std::vector<std::string> ids = TRY(call.string_list("projectIds"));
  auto state = TRY(call.state());
  // A path of nothing but whitespace is empty after the trim and ends here.
  if (source.empty()) return err("Path cannot be empty.");
  // The ids are all checked before the archive is touched, so one bad id stops the whole import
  // with nothing merged.
  for (const auto& id : ids) TRY(check_identifier(id));
  TRY(core::ensure_capture_idle(*state));
  std::error_code ec;
  // With the error code, a path that cannot be examined counts as not a regular file instead of
  // throwing, so it gets the same error as a folder.
  if (!std::filesystem::is_regular_file(source, ec)) return err("Archive file does not exist or is unreadable.");
  const auto storage = TRY(db::storage_dir(*call.app().services().folders));
  auto result = TRY(backup::merge_guides_from_archive(call.app(), *state, storage, source, ids));
  return backup::guides_merge_result_to_json(result);
}

Result<core::Json> import_tesmora_presets_merge(core::Call& call) {
  const std::string source(trim_unicode_whitespace(TRY(call.string("sourceZipPath"))));
  auto state = TRY(call.state());
  if (source.empty()) return err("Path cannot be empty.");
  TRY(core::ensure_capture_idle(*state));
  std::error_code ec;
  if (!std::filesystem::is_regular_file(source, ec)) return err("Archive file does not exist or is unreadable.");
  const auto storage = TRY(db::storage_dir(*call.app().services().folders));
  auto result = TRY(backup::merge_presets_from_archive(call.app(), *state, storage, source));
  return backup::presets_merge_result_to_json(result);
}

}  // namespace tesmora::commands
