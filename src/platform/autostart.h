#pragma once

// The current user's start-at-login entry of this program.
// Linux: the XDG autostart entry $XDG_CONFIG_HOME/autostart/Tesmora.desktop,
// enabled when the file exists and does not switch itself off (Hidden=true or
// X-GNOME-Autostart-enabled=false). Double: an in-memory entry with failure
// injection.

#include "util/result.h"

namespace tesmora::platform {

class Autostart {
 public:
  virtual ~Autostart() = default;
  // Whether the entry exists and is switched on; an error when it cannot be read.
  virtual Result<bool> is_enabled() = 0;
  // Writes the entry anew (switched on), starting the running executable.
  virtual Status enable() = 0;
  // Removes the entry. An entry that is already absent is no error.
  virtual Status disable() = 0;
};

}  // namespace tesmora::platform
