#pragma once

// The settings page reads, stores and switches the bundle of export presets.

#include "app/call.h"

namespace tesmora::commands {

// The stored bundle, as stored.
Result<app::Json> get_export_presets_bundle(app::Call& call);
// bundle: stored as sent once every id is "standard" or a UUID; null.
Result<app::Json> save_export_presets_bundle(app::Call& call);
// presetId: makes it active, stores and mirrors; the bundle.
Result<app::Json> select_export_preset(app::Call& call);

}  // namespace tesmora::commands
