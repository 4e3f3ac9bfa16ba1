#pragma once

#include <memory>

#include "platform/program_location.h"

namespace tesmora::platform::linux_backend {

// The program file /proc/self/exe names now (call it at start).
std::shared_ptr<ProgramLocation> make_proc_program_location();

}  // namespace tesmora::platform::linux_backend
