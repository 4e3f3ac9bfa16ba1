/*
 * Keeps a custom export logo as a file in the branding folder plus a setting holding its relative
 * path. Uploading checks and copies the picture before the setting is written, so a failed copy
 * leaves the setting as it was; removing only empties the setting.
 */
#include "commands/logo.h"

#include "commands/branding_upload.h"
#include "core/state.h"
#include "db/settings.h"
#include "db/storage_layout.h"
#include "util/atomic_file.h"

namespace tesmora::commands {

Result<core::Json> upload_logo(core::Call& call) {
  auto source = TRY(call.string("sourcePath"));
  auto state = TRY(call.state());
  TRY(check_upload_source(source));
  // A source without an extension is stored as logo.png.
  std::string ext = source_extension(source).value_or("png");
  auto storage = TRY(db::storage_dir(*call.app().services().folders));
  TRY(db::ensure_branding_dir(storage));
  std::string file_name = "logo." + ext;
  TRY(copy_file_atomically(source, db::branding_dir(storage) / file_name,
                           {kMaxUploadImageBytes, kUploadImageTooLarge}));
  std::string relative = "branding/" + file_name;
  TRY(db::write_setting(state->pools.local_pool(), kCustomLogoUrlKey, relative));
  return core::Json(relative);
}

Result<core::Json> remove_logo(core::Call& call) {
  auto state = TRY(call.state());
  TRY(db::write_setting(state->pools.local_pool(), kCustomLogoUrlKey, ""));
  return core::Json(nullptr);
}

}  // namespace tesmora::commands
