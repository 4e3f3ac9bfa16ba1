#pragma once

#include <filesystem>
#include <memory>

#include "platform/program_location.h"

namespace tesmora::platform::linux_backend {

// The program file /proc/self/exe names now; empty when it cannot be read.
std::filesystem::path running_program_file();

// The program file as named at start (call it at start).
std::shared_ptr<ProgramLocation> make_proc_program_location();

}  // namespace tesmora::platform::linux_backend
