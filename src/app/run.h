#pragma once

#include "platform/services.h"
#include "platform/shell.h"

namespace tesmora::app {

// Registers the core's handlers with the shell, builds the shell
// configuration on its own thread with an 8 MiB stack and runs the event
// loop. Returns the process exit code (0, or 101 after a fatal error).
int run(platform::Shell& shell, platform::Services services);

}  // namespace tesmora::app
