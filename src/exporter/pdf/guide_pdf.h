#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "exporter/html/html_export_input.h"
#include "platform/headless_browser.h"
#include "util/result.h"

namespace tesmora::exporter {

// Prints the guide's page (the print form, over the template when there is
// one) to a PDF at the output path with a headless browser of its own: A4
// from the page's own page size, no margins, backgrounds printed. The page
// goes through a temporary folder that is gone when the call returns.
Status write_guide_pdf(platform::HeadlessBrowser& browsers, HtmlExportInput input,
                       const std::filesystem::path& output_path);

// The browser's life limit for a guide of `steps` steps: the layer's own
// limit and kBrowserTimePerStep more for every step.
inline constexpr std::chrono::milliseconds kBrowserTimePerStep{1000};
std::chrono::milliseconds pdf_browser_timeout(std::chrono::milliseconds base, size_t steps);

// "file://" and the absolute path, percent-encoded but for its slashes.
std::string file_url(const std::filesystem::path& absolute_path);

// What the writer's browser may load, everything else being blocked: the
// page file itself and the step pictures beside it ("step-<n>.jpg"). The
// page carries its font itself (the browser has no network).
std::optional<platform::BrowserResponse> serve_pdf_page(const std::string& page_url,
                                                        const std::filesystem::path& page_file,
                                                        const platform::BrowserRequest& request);

}  // namespace tesmora::exporter
