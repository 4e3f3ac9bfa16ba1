#pragma once

// The platform services the core is given at start. The program fills them
// with the Linux backends, tests and the headless driver with doubles.

#include <memory>

#include "platform/autostart.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/identity.h"
#include "platform/opener.h"

namespace tesmora::platform {

struct Services {
  std::shared_ptr<Clock> clock;
  std::shared_ptr<Folders> folders;
  std::shared_ptr<SystemIdentity> identity;
  std::shared_ptr<Opener> opener;
  std::shared_ptr<Autostart> autostart;
};

}  // namespace tesmora::platform
