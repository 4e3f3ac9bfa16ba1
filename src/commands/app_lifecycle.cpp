/*
 * Answers four page commands about the program's own life. The handlers that need the application
 * state or an argument fetch it through the call first, and a failure there becomes the answer.
 */
#include "commands/app_lifecycle.h"

#include "core/launch_at_login.h"
#include "core/state.h"
#include "db/settings.h"

namespace tesmora::commands {

Result<core::Json> exit_application(core::Call& call) {
  call.app().request_exit(0);
  return nullptr;
}

Result<core::Json> get_main_window_unfocused_since_unix(core::Call& call) {
  auto state = TRY(call.state());
  auto since = TRY(lock_state(state->main_unfocused_since));
  // An empty value answers null, so the page can tell it from a time.
  if (!*since) return nullptr;
  return core::Json(**since);
}

Result<core::Json> set_launch_at_login_enabled(core::Call& call) {
  const bool enabled = TRY(call.boolean("enabled"));
  auto state = TRY(call.state());
  // The choice is stored first, so a failed write leaves the start entry untouched.
  TRY(db::write_setting(state->pools.local_pool(), core::kLaunchAtLoginKey, enabled ? "true" : "false"));
  auto& autostart = *call.app().services().autostart;
  TRY(enabled ? autostart.enable() : autostart.disable());
  return nullptr;
}

Result<core::Json> is_launch_at_login_supported(core::Call&) { return true; }

}  // namespace tesmora::commands
