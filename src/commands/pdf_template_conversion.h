#pragma once

// Turns the first page of a PDF file into a PNG image (twice the page's size
// in points) with pdf.js in the program's own headless browser.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/headless_browser.h"
#include "util/result.h"

namespace tesmora::commands {

// Larger PDFs are refused: the file is held in memory several times over
// (bytes, Base64 and the script that carries them).
inline constexpr std::uintmax_t kMaxPdfTemplateBytes = 64u * 1024 * 1024;

// Blocks until the browser work is done; the browser is always released.
Result<std::string> render_pdf_first_page(platform::HeadlessBrowser& browser, const std::string& source_path);

}  // namespace tesmora::commands
