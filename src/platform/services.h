#pragma once

// The platform services the core is given at start. The program fills them
// with the Linux backends, tests and the headless driver with doubles.

#include <memory>

#include "platform/clock.h"

namespace tesmora::platform {

struct Services {
  std::shared_ptr<Clock> clock;
};

}  // namespace tesmora::platform
