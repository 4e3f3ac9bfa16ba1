#pragma once

// Paths kept in settings and presets (the logo, page templates) are texts
// relative to the storage folder. A preset may come from another machine
// (packs, team settings), so a path is only ever used when it stays inside
// the storage folder's branding folder.

#include <filesystem>
#include <optional>
#include <string_view>

namespace tesmora::db {

// The file `relative` names under `storage`, when it is a relative path
// ("/" or "\" between its pieces, no root, drive, "." or ".." piece) that
// begins with `inside` (for example "branding" or
// "branding/export_preset_templates") and, with links followed, still lies
// inside that folder. Whether the file exists is not checked.
std::optional<std::filesystem::path> resolve_branding_file(const std::filesystem::path& storage,
                                                           std::string_view relative,
                                                           std::string_view inside = "branding");

}  // namespace tesmora::db
