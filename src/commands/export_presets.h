#pragma once

// The settings page reads, stores and switches the bundle of export presets.

#include "core/call.h"

namespace tesmora::commands {

// The stored bundle, as stored.
Result<core::Json> get_export_presets_bundle(core::Call& call);
// bundle: stored as sent once every id is "standard" or a UUID; null.
Result<core::Json> save_export_presets_bundle(core::Call& call);
// presetId: makes it active, stores and mirrors; the bundle.
Result<core::Json> select_export_preset(core::Call& call);

}  // namespace tesmora::commands
