#pragma once

// Direct access of the page to the settings table of the local database.

#include "app/call.h"

namespace tesmora::commands {

// key: the stored value as a JSON string, or null when the key has no row.
Result<app::Json> get_setting(app::Call& call);
// key, value: stored exactly as sent; null.
Result<app::Json> set_setting(app::Call& call);

}  // namespace tesmora::commands
