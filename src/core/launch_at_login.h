#pragma once

// Keeps the start-at-login entry in line with the user's choice, the setting
// launch_at_login_enabled ("true" or "false"; absent means on).

#include <string_view>

#include "db/pool.h"
#include "platform/autostart.h"

namespace tesmora::core {

inline constexpr std::string_view kLaunchAtLoginKey = "launch_at_login_enabled";

// Once per start, on the runtime. A new installation (no row) gets "true";
// a row that cannot be read is left alone and counts as on. Only "true",
// byte for byte, is on. Failures of the entry go to standard error as
// "launch_at_login: enable failed: …" or "launch_at_login: disable failed: …".
void sync_launch_at_login(platform::Autostart& autostart, const db::Pool& local_pool);

}  // namespace tesmora::core
