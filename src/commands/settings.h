#pragma once

// Direct access of the page to the settings table of the local database.

#include "core/call.h"

namespace tesmora::commands {

// key: the stored value as a JSON string, or null when the key has no row.
Result<core::Json> get_setting(core::Call& call);
// key, value: stored exactly as sent; null.
Result<core::Json> set_setting(core::Call& call);

}  // namespace tesmora::commands
