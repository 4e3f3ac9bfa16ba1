#pragma once

// A running program with seeded guides, and the files it writes read back
// apart from the program's own code.

#include <filesystem>
#include <optional>
#include <string>

#include "e2e/shell/page_driver.h"
#include "util/rgba_image.h"

namespace tesmora::e2e {

// The local library's storage folder of the program under `page`.
std::filesystem::path storage_of(PageDriver& page);

// The page reads the guides as it starts: loads it again after seeding and
// waits until the dashboard lists the guide (a test failure when it never
// does).
void reload_with_guide(PageDriver& page, const std::string& title);

std::string read_all(const std::filesystem::path& file);
std::optional<std::string> base64_decode(const std::string& text);
// Decoded with libspng itself.
std::optional<RgbaImage> decode_png(const std::string& bytes);

}  // namespace tesmora::e2e
