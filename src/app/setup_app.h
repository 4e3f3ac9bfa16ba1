#pragma once

#include "core/app.h"
#include "util/result.h"

namespace tesmora::app {

// The shell's setup hook, on the main thread before any command: makes the
// one recorder state, starts the input hook thread, then runs initialize_app
// on the runtime and waits for it. Its error is the start-up's error.
Status setup_app(core::App& app);

}  // namespace tesmora::app
