#pragma once

#include <memory>

#include "core/app.h"
#include "core/recorder_shared.h"
#include "util/result.h"

namespace tesmora::app {

// The start-up body, run once on the runtime while the main thread waits:
// storage folder, local database, export presets, display name, team
// libraries, monitors; then AppState is registered, the main window's focus
// recorded and the background tasks started. An error ends start-up (the
// process then ends with exit code 101).
Status initialize_app(core::App& app, std::shared_ptr<recorder::RecorderShared> recorder);

}  // namespace tesmora::app
