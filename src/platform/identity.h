#pragma once

// What the system says about this computer. The cleaning rules live in the
// core (app/identity.h); these only read.

#include <optional>
#include <string>

namespace tesmora::platform {

class SystemIdentity {
 public:
  virtual ~SystemIdentity() = default;
  // A stable id of this installation, or nullopt when it cannot be read.
  // Linux: derived from /etc/machine-id, never the raw value.
  virtual std::optional<std::string> machine_guid() const = 0;
  // The computer's host name as raw bytes, or nullopt when it cannot be read.
  virtual std::optional<std::string> host_name() const = 0;
};

}  // namespace tesmora::platform
