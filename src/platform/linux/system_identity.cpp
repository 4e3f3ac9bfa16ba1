#include "platform/linux/system_identity.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <span>
#include <vector>

#include "util/hash.h"
#include "util/text.h"

namespace tesmora::platform::linux_backend {
namespace {

constexpr std::string_view kApplicationKey = "com.tesmora.desktop/machine-guid/v1";

// Plain read(2): a directory or unreadable file is simply absent.
std::optional<std::string> read_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

std::string as_guid(std::span<const uint8_t, 16> bytes) {
  std::string hex = to_hex(bytes);
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

}  // namespace

LinuxSystemIdentity::LinuxSystemIdentity(std::filesystem::path machine_id_file)
    : machine_id_file_(std::move(machine_id_file)) {}

std::optional<std::string> LinuxSystemIdentity::machine_guid() const {
  auto text = read_file(machine_id_file_);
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
