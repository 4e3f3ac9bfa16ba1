#pragma once

#include <optional>
#include <string>

#include "platform/identity.h"

namespace tesmora::platform::testing {

// Answers what it was given; nullopt stands for a value the system cannot give.
class FixedIdentity final : public SystemIdentity {
 public:
  FixedIdentity(std::optional<std::string> machine_guid, std::optional<std::string> host_name)
      : machine_guid_(std::move(machine_guid)), host_name_(std::move(host_name)) {}

  std::optional<std::string> machine_guid() const override { return machine_guid_; }
  std::optional<std::string> host_name() const override { return host_name_; }

 private:
  std::optional<std::string> machine_guid_;
  std::optional<std::string> host_name_;
};

}  // namespace tesmora::platform::testing
