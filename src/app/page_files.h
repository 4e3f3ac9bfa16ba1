#pragma once

#include <span>

#include "util/embedded.h"

namespace tesmora::app {

// The page's build output, one Brotli-compressed file per key ("/index.html",
// "/assets/...", "/favicon.png"); generated at build time.
std::span<const EmbeddedFile> page_files();

}  // namespace tesmora::app
