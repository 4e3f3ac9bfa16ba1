#pragma once

// Where a step's screenshot lies under its library's root folder. The stored
// image path comes from the page, team folders and merged packs, so it is
// trusted only in its one true form: "projects/<the step's own guide
// id>/images/<file name>", resolving (links followed) to that very place
// under the root. Anything else is refused and must not be touched.

#include <filesystem>
#include <string_view>

#include "db/models/step.h"
#include "util/result.h"

namespace tesmora::commands {

inline constexpr std::string_view kUnsafeImagePath = "The step's image path is not in its guide's images folder.";
inline constexpr std::string_view kNoScreenshot = "The step has no screenshot.";

// The screenshot file, or kNoScreenshot for "NONE", or kUnsafeImagePath.
Result<std::filesystem::path> step_image_file(const std::filesystem::path& root, const db::Step& step);

}  // namespace tesmora::commands
