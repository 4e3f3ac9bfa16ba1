#pragma once

// pdf.js (main script and worker), carried inside the program and served to
// its own headless browser under an address that cannot resolve, so the
// page loads nothing from outside. The page checks both files against the
// pinned SHA-384 digests below before it runs them.

#include <optional>
#include <string_view>

#include "platform/headless_browser.h"

namespace tesmora::commands {

inline constexpr std::string_view kPdfjsOrigin = "https://pdfjs.tesmora.invalid";
inline constexpr std::string_view kPdfjsMainUrl = "https://pdfjs.tesmora.invalid/pdf.min.mjs";
inline constexpr std::string_view kPdfjsWorkerUrl = "https://pdfjs.tesmora.invalid/pdf.worker.min.mjs";
inline constexpr std::string_view kPdfjsMainSha384 = "6MTG6VynDVMfHzijur0VKc9BdrA6HaXHZd+pK6iGWh2acDj3CibR0CRwHizMoy1N";
inline constexpr std::string_view kPdfjsWorkerSha384 =
    "/+r9qqXFj/8aZJ0d2yiuf6sqAR9T1UyN6NdZoI8cMvzccicdUNx62wDS8JsPedce";

// The embedded bytes of "pdf.min.mjs" or "pdf.worker.min.mjs".
std::string_view pdfjs_file(std::string_view name);

// Answers a GET of one of the two addresses above; nullopt (blocked) for
// everything else.
std::optional<platform::BrowserResponse> serve_pdfjs(const platform::BrowserRequest& request);

}  // namespace tesmora::commands
