#pragma once

// Where the running program's file is, as it was when the program started
// (an update replaces the file under that name).
// Linux: /proc/self/exe read at start; double: a fixed path.

#include <filesystem>

namespace tesmora::platform {

class ProgramLocation {
 public:
  virtual ~ProgramLocation() = default;
  virtual std::filesystem::path executable() const = 0;
};

}  // namespace tesmora::platform
