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

// The largest guide a PDF is printed for. The browser's memory grows with
// the printed pages far faster than the file does (about 0.66 MB a step with
// a screenshot against 0.14 MB of file, and some 0.3 GB for every million
// characters of text): 1,000 steps with screenshots take it to about 1 GB,
// as much as a million characters of text. A larger guide is refused before
// the browser starts, naming the other formats.
inline constexpr std::size_t kMaxPdfSteps = 1'000;
inline constexpr std::size_t kMaxPdfTextChars = 1'000'000;

// Refuses a guide larger than those bounds: "This guide has <n> steps, more
// than the 1,000 a PDF is made for. Export it as Word, HTML or Markdown, or
// split it into shorter guides." or "This guide holds more than 1,000,000
// characters of text, more than a PDF is made for. ...".
Status check_pdf_size(const ExportSource& source);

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
