/*
 * Holds two checks of different reach: the first judges a path by its spelling alone, the second
 * asks the file system where links lead.
 */
#include "exporter/confined_path.h"

#include <system_error>

namespace tesmora::exporter {

std::optional<std::filesystem::path> resolve_inside(const std::filesystem::path& base, std::string_view relative) {
  std::filesystem::path rel{std::string(relative)};
  if (rel.empty() || rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return std::nullopt;
  for (const auto& part : rel) {
    if (part == "..") return std::nullopt;
  }
  return base / rel;
}

bool resolves_as_spelled(const std::filesystem::path& base, const std::filesystem::path& relative) {
  std::error_code ec;
  const std::filesystem::path real_base = std::filesystem::weakly_canonical(base, ec);
  if (ec) return false;
  const std::filesystem::path real_file = std::filesystem::weakly_canonical(base / relative, ec);
  // `base` is resolved on both sides, so a link in `base` itself is accepted, while one below it
  // that leads elsewhere makes them differ.
  return !ec && real_file == (real_base / relative).lexically_normal();
}

}  // namespace tesmora::exporter
