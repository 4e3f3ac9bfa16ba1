#include "exporter/confined_path.h"

namespace tesmora::exporter {

std::optional<std::filesystem::path> resolve_inside(const std::filesystem::path& base, std::string_view relative) {
  std::filesystem::path rel{std::string(relative)};
  if (rel.empty() || rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return std::nullopt;
  for (const auto& part : rel) {
    if (part == "..") return std::nullopt;
  }
  return base / rel;
}

}  // namespace tesmora::exporter
