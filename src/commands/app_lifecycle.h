#pragma once

// The program's own life: ending it, the main window's unfocused time, and
// the start-at-login switch.

#include "app/call.h"

namespace tesmora::commands {

// Asks the shell to end with exit code 0, then answers null.
Result<app::Json> exit_application(app::Call& call);
// Unix seconds of the main window's first loss of focus, or null while it has
// the focus.
Result<app::Json> get_main_window_unfocused_since_unix(app::Call& call);
// enabled (boolean): stores the choice, then enables or disables the entry.
Result<app::Json> set_launch_at_login_enabled(app::Call& call);
// Always true.
Result<app::Json> is_launch_at_login_supported(app::Call& call);

}  // namespace tesmora::commands
