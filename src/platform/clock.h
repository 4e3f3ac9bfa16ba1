#pragma once

// The wall clock. Tests set it; the program reads the system clock.
//
// Every platform service follows this shape: a small interface here, a Linux
// backend in platform/linux/ and an in-process double in platform/testing/.
// The core only ever sees the interface, handed to it in platform::Services.

#include "util/time.h"

namespace tesmora::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Timestamp now() const = 0;
};

}  // namespace tesmora::platform
