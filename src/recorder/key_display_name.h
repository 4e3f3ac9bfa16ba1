#pragma once

// How keys are named in instruction texts: "Enter", "Ctrl", "A", "F5",
// "Unknown(255)".

#include <string>

#include "platform/input.h"

namespace tesmora::recorder {

// The key's own name: "KeyA", "Return", "Unknown(255)".
std::string key_base_name(const platform::InputKey& key);
std::string key_display_name(const platform::InputKey& key);

}  // namespace tesmora::recorder
