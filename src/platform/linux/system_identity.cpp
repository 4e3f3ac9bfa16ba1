#include "platform/linux/system_identity.h"

#include <limits.h>
#include <unistd.h>

#include <span>
#include <vector>

#include "util/hash.h"
#include "util/read_file.h"
#include "util/text.h"

namespace tesmora::platform::linux_backend {
namespace {

constexpr std::string_view kApplicationKey = "com.tesmora.desktop/machine-guid/v1";

std::string as_guid(std::span<const uint8_t, 16> bytes) {
  std::string hex = to_hex(bytes);
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

}  // namespace

LinuxSystemIdentity::LinuxSystemIdentity(std::filesystem::path machine_id_file)
    : machine_id_file_(std::move(machine_id_file)) {}

std::optional<std::string> LinuxSystemIdentity::machine_guid() const {
  // A directory or unreadable file is simply absent.
  auto text = read_whole_file(machine_id_file_);
  if (!text) return std::nullopt;
  std::string_view id = trim_unicode_whitespace(*text);
  if (id.empty()) return std::nullopt;
  Sha256Digest mac = hmac_sha256(id, kApplicationKey);
  return as_guid(std::span<const uint8_t, 16>(mac.data(), 16));
}

std::optional<std::string> LinuxSystemIdentity::host_name() const {
  std::vector<char> buf(HOST_NAME_MAX + 2, '\0');
  if (::gethostname(buf.data(), buf.size() - 1) != 0) return std::nullopt;
  return std::string(buf.data());
}

std::shared_ptr<SystemIdentity> make_system_identity() { return std::make_shared<LinuxSystemIdentity>(); }

}  // namespace tesmora::platform::linux_backend
