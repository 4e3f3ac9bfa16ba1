#pragma once

#include <filesystem>
#include <memory>

#include "platform/identity.h"

namespace tesmora::platform::linux_backend {

// The machine GUID is derived from the machine id file, which its own
// documentation asks applications not to expose: HMAC-SHA256 keyed by the
// file's trimmed text over a fixed application key, the first 16 bytes as
// lower-case 8-4-4-4-12 hex. The derivation must never change, as the value
// is written into shared records.
class LinuxSystemIdentity final : public SystemIdentity {
 public:
  explicit LinuxSystemIdentity(std::filesystem::path machine_id_file = "/etc/machine-id");

  std::optional<std::string> machine_guid() const override;
  std::optional<std::string> host_name() const override;

 private:
  std::filesystem::path machine_id_file_;
};

std::shared_ptr<SystemIdentity> make_system_identity();

}  // namespace tesmora::platform::linux_backend
