#pragma once

// The built-in page template image (1190 x 1683 pixels, an A4 page): a white
// page with the logo inside the top 12.5 % and one line of text inside the
// bottom 4 %, carried inside the program and written at start-up.

#include <filesystem>
#include <string_view>

#include "util/result.h"

namespace tesmora::db {

// The PNG bytes as carried in the program.
std::string_view default_template_png();

// Creates branding/export_preset_templates under the storage folder and
// writes the image there as Tesmora.png when no regular file of that name
// exists; an existing file is never replaced or inspected.
Status ensure_default_template_image(const std::filesystem::path& storage);

}  // namespace tesmora::db
