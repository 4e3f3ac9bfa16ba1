#pragma once

#include "platform/shell.h"

namespace tesmora::app {

// The built-in shell configuration: product, identifier, the window "main".
platform::AppConfig build_app_context();

}  // namespace tesmora::app
