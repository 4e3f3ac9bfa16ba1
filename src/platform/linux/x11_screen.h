#pragma once

#include <memory>

#include "platform/screen.h"

namespace tesmora::platform::linux_backend {

// XRandR monitors and captures of the root window's rectangle of one monitor,
// through shared memory where the server offers it (XShm), else XGetImage.
std::shared_ptr<Screen> make_x11_screen();

}  // namespace tesmora::platform::linux_backend
