#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tesmora::exporter {

// `relative` joined to `base` when it stays inside it: none for an absolute
// path, a root name, or any ".." component. Paths from presets (which may come
// from another installation's pack) and from team folders are resolved this
// way so that an export never reads files outside the folder they belong to.
std::optional<std::filesystem::path> resolve_inside(const std::filesystem::path& base, std::string_view relative);

// Whether `base` / `relative` resolves, links followed, to the same place as
// its plain spelling: a linked file or folder inside `base` could lead to any
// file of the machine.
bool resolves_as_spelled(const std::filesystem::path& base, const std::filesystem::path& relative);

}  // namespace tesmora::exporter
