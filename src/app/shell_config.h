#pragma once

#include "platform/shell.h"

namespace tesmora::app {

// The built-in shell configuration: product, identifier, the window "main".
platform::AppConfig build_app_context();

// Which calls and links the pages are allowed, from the permission table
// and the command table.
platform::PagePolicy page_policy();

}  // namespace tesmora::app
