#include "commands/app_lifecycle.h"

#include "app/launch_at_login.h"
#include "app/state.h"
#include "db/settings.h"

namespace tesmora::commands {

Result<app::Json> exit_application(app::Call& call) {
  call.app().request_exit(0);
  return nullptr;
}

Result<app::Json> get_main_window_unfocused_since_unix(app::Call& call) {
  auto state = TRY(call.state());
  auto since = TRY(app::lock_state(state->main_unfocused_since));
  if (!*since) return nullptr;
  return app::Json(**since);
}

Result<app::Json> set_launch_at_login_enabled(app::Call& call) {
  const bool enabled = TRY(call.boolean("enabled"));
  auto state = TRY(call.state());
  TRY(db::write_setting(state->pools.local_pool(), app::kLaunchAtLoginKey, enabled ? "true" : "false"));
  auto& autostart = *call.app().services().autostart;
  TRY(enabled ? autostart.enable() : autostart.disable());
  return nullptr;
}

Result<app::Json> is_launch_at_login_supported(app::Call&) { return true; }

}  // namespace tesmora::commands
