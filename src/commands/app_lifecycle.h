#pragma once

// The program's own life: ending it, the main window's unfocused time, and
// the start-at-login switch.

#include "core/call.h"

namespace tesmora::commands {

// Asks the shell to end with exit code 0, then answers null.
Result<core::Json> exit_application(core::Call& call);
// Unix seconds of the main window's first loss of focus, or null while it has
// the focus.
Result<core::Json> get_main_window_unfocused_since_unix(core::Call& call);
// enabled (boolean): stores the choice, then enables or disables the entry.
Result<core::Json> set_launch_at_login_enabled(core::Call& call);
// Always true.
Result<core::Json> is_launch_at_login_supported(core::Call& call);

}  // namespace tesmora::commands
