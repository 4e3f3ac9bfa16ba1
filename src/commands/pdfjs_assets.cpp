/*
 * Answers the headless browser's requests for pdf.js from bytes embedded in the program: a GET
 * whose address equals one of the two constants is mapped to a file name, which is then looked up
 * in the embedded list.
 */
#include "commands/pdfjs_assets.h"

#include <span>

#include "util/embedded.h"

namespace tesmora::commands::embedded {
std::span<const tesmora::EmbeddedFile> pdfjs_files();
}

namespace tesmora::commands {

std::string_view pdfjs_file(std::string_view name) {
  for (const auto& f : embedded::pdfjs_files())
    if (f.name == name) return f.bytes();
  return {};
}

std::optional<platform::BrowserResponse> serve_pdfjs(const platform::BrowserRequest& request) {
  if (request.method != "GET") return std::nullopt;
  std::string_view name;
  if (request.url == kPdfjsMainUrl) name = "pdf.min.mjs";
  if (request.url == kPdfjsWorkerUrl) name = "pdf.worker.min.mjs";
  // Nothing matched: the exact comparison also turns down a known address with a query added.
  if (name.empty()) return std::nullopt;
  platform::BrowserResponse response;
  response.status = 200;
  response.content_type = "text/javascript";
  response.body = std::string(pdfjs_file(name));
  // The blank page has an opaque origin; scripts checked by digest are
  // loaded in CORS mode.
  response.headers = {{"Access-Control-Allow-Origin", "*"}};
  return response;
}

}  // namespace tesmora::commands
