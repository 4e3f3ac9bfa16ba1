#pragma once

#include <span>

#include "util/embedded.h"

namespace tesmora::platform {

// The page's build output, one Brotli-compressed file per key ("/index.html",
// "/assets/...", "/favicon.png"); generated at build time. The shell serves
// it; the HTML export takes the page's own font files from it.
std::span<const EmbeddedFile> page_files();

}  // namespace tesmora::platform
