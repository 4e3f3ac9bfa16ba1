#include "exporter/pdf/guide_pdf.h"

#include <fmt/format.h>

#include <chrono>

#include "exporter/file_bytes.h"
#include "exporter/html/guide_html.h"
#include "util/atomic_file.h"
#include "util/percent_encoding.h"
#include "util/temp_folder.h"
#include "util/text.h"

namespace tesmora::exporter {
namespace {

const platform::Json& print_options() {
  static const platform::Json options = {{"marginTop", 0},
                                         {"marginBottom", 0},
                                         {"marginLeft", 0},
                                         {"marginRight", 0},
                                         {"printBackground", true},
                                         {"preferCSSPageSize", true},
                                         {"displayHeaderFooter", false}};
  return options;
}

// Resolves once the page's font and every picture have loaded (or failed), so
// nothing is printed before it can be drawn. The pictures are not decoded
// ahead: the printer embeds the JPEG files as they are, and decoding a long
// guide's pictures all at once took a fifth of the browser's memory at peak.
constexpr std::string_view kSettled =
    "Promise.all([document.fonts.ready, ...Array.from(document.images, (i) => i.complete ? null : new Promise((r) => "
    "{ i.addEventListener('load', r); i.addEventListener('error', r); }))]).then(() => true)";

// The picture file a request asks for: a name of the writer's step pictures
// ("step-<n>.jpg") in the page's own folder, nothing else.
std::optional<std::string> page_picture(const std::string& page_url, const std::string& url) {
  const std::string page = percent_decode(page_url);
  const std::string wanted = percent_decode(url);
  const std::string prefix = page.substr(0, page.rfind('/') + 1);
  if (!wanted.starts_with(prefix)) return std::nullopt;
  const std::string name = wanted.substr(prefix.size());
  constexpr std::string_view kHead = "step-", kTail = ".jpg";
  if (name.size() <= kHead.size() + kTail.size() || !name.starts_with(kHead) || !name.ends_with(kTail)) {
    return std::nullopt;
  }
  for (size_t i = kHead.size(); i < name.size() - kTail.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
  }
  return name;
}

// The guide's printed text: its title and description, and each step's
// instruction and description.
std::size_t printed_chars(const ExportSource& source) {
  auto length = [](const std::optional<std::string>& text) { return text ? utf8_length(*text) : 0; };
  std::size_t total = utf8_length(source.project.title) + length(source.project.description);
  for (const auto& step : source.steps)
    total +=
        length(step.instruction_edited ? step.instruction_edited : step.instruction_raw) + length(step.description);
  return total;
}

}  // namespace

std::chrono::milliseconds pdf_browser_timeout(std::chrono::milliseconds base, size_t steps) {
  return base + kBrowserTimePerStep * static_cast<int64_t>(steps);
}

std::string file_url(const std::filesystem::path& absolute_path) {
  return "file://" + percent_encode_path(absolute_path.string());
}

std::optional<platform::BrowserResponse> serve_pdf_page(const std::string& page_url,
                                                        const std::filesystem::path& page_file,
                                                        const platform::BrowserRequest& request) {
  if (request.method != "GET") return std::nullopt;
  // The browser may write the escapes of the URL differently.
  if (percent_decode(request.url) == percent_decode(page_url)) {
    auto page = read_file_bytes(page_file);
    if (!page) return std::nullopt;
    return platform::BrowserResponse{.status = 200, .content_type = "text/html; charset=utf-8", .body = *page};
  }
  if (auto picture = page_picture(page_url, request.url)) {
    auto bytes = read_file_bytes(page_file.parent_path() / *picture);
    if (!bytes) return std::nullopt;
    return platform::BrowserResponse{.status = 200, .content_type = "image/jpeg", .body = std::move(*bytes)};
  }
  return std::nullopt;
}

Status check_pdf_size(const ExportSource& source) {
  constexpr std::string_view kOthers = " Export it as Word, HTML or Markdown, or split it into shorter guides.";
  if (source.steps.size() > kMaxPdfSteps) {
    return err(fmt::format("This guide has {} steps, more than the {} a PDF is made for.{}",
                           with_thousands_separators(source.steps.size()), with_thousands_separators(kMaxPdfSteps),
                           kOthers));
  }
  if (printed_chars(source) > kMaxPdfTextChars) {
    return err(fmt::format("This guide holds more than {} characters of text, more than a PDF is made for.{}",
                           with_thousands_separators(kMaxPdfTextChars), kOthers));
  }
  return {};
}

Status write_guide_pdf(platform::HeadlessBrowser& browsers, HtmlExportInput input,
                       const std::filesystem::path& output_path) {
  TRY(check_pdf_size(input.source));
  input.print_form = true;
  input.template_background = input.template_path.has_value();
  input.jpeg_step_images = true;
  // Declared first, so it goes last: after the tab and the browser.
  TempFolder folder = TRY(TempFolder::create("tesmora-pdf-"));
  input.picture_folder = folder.path();
  const std::filesystem::path page_file = folder.path() / "export.html";
  // The writer's own temporary page: written as it is made.
  TRY(write_file_in_pieces(page_file, [&](const PieceWriter& write) { return write_guide_html(input, write); }));
  const std::string url = file_url(page_file);

  auto options = browsers.default_options();
  if (!options) return err("Failed to launch headless browser: " + options.error());
  options->headless = true;
  // The layer's limit guards against a browser that hangs; a long guide
  // takes its time, step by step.
  options->timeout = pdf_browser_timeout(options->timeout, input.source.steps.size());
  options->serve = [url, page_file](const platform::BrowserRequest& request) {
    return serve_pdf_page(url, page_file, request);
  };
  auto browser = TRY(browsers.launch(std::move(*options)));
  auto tab_result = browser->new_tab();
  if (!tab_result) return err("Failed to create new tab: " + tab_result.error());
  std::unique_ptr<platform::BrowserTab> tab = std::move(*tab_result);

  (void)tab->set_default_background_color(0, 0, 0, 0);
  if (auto s = tab->navigate(url); !s) return err("Failed to navigate to HTML: " + s.error());
  if (auto s = tab->wait_until_navigated(); !s) return err("Failed to navigate: " + s.error());
  (void)tab->set_default_background_color(0, 0, 0, 0);
  if (auto settled = tab->evaluate(kSettled, true); !settled) return err("Failed to navigate: " + settled.error());
  // Written as the browser hands the PDF over; which side failed decides
  // the text.
  bool printing = false;
  bool printed = false;
  std::optional<std::string> write_error;
  auto written = write_file_atomically_in_pieces(output_path, [&](const PieceWriter& write) -> Status {
    printing = true;
    TRY(tab->print_to_pdf(print_options(), [&](std::string_view piece) -> Status {
      Status stored = write(piece);
      if (!stored) write_error = stored.error();
      return stored;
    }));
    printed = true;
    return {};
  });
  if (written) return {};
  if (printing && !printed && !write_error) return err("Failed to print to PDF: " + written.error());
  return err("Failed to write PDF at " + output_path.string() + ": " + written.error());
}

}  // namespace tesmora::exporter
