/*
 * Renders the first page of a PDF by running pdf.js inside a headless browser. The file is read
 * first, then a browser is launched whose requests go to serve_pdfjs, and a tab runs two scripts
 * in turn: one loads pdf.js and its worker, the other decodes the PDF, draws the page on a canvas
 * and returns it as a data URL. The second script relies on the global pdfjsLib that the first one
 * has checked for. The part after the comma is decoded to the PNG bytes.
 */
#include "commands/pdf_template_conversion.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "commands/pdfjs_assets.h"
#include "util/atomic_file.h"
#include "util/base64.h"

namespace tesmora::commands {

namespace {

// Loads the main script through a script element checked by its digest,
// then fetches the worker with the same check and hands it to pdf.js as a
// local object address.
std::string loader_script() {
  // The text goes through fmt, so each brace meant for JavaScript is doubled; single braces mark
  // the four named arguments.
  return fmt::format(R"JS((() => new Promise((resolve, reject) => {{
  const fail = () => reject("Failed to load pdf.js");
  const script = document.createElement("script");
  script.type = "module";
  script.src = "{main}";
  script.integrity = "sha384-{main_sha}";
  script.crossOrigin = "anonymous";
  script.onload = () => {{
    fetch("{worker}", {{ integrity: "sha384-{worker_sha}", mode: "cors" }})
      .then((r) => (r.ok ? r.blob() : Promise.reject()))
      .then((blob) => {{
        if (!globalThis.pdfjsLib) return fail();
        const worker = new Blob([blob], {{ type: "text/javascript" }});
        pdfjsLib.GlobalWorkerOptions.workerSrc = URL.createObjectURL(worker);
        resolve("pdf.js loaded");
      }}, fail);
  }};
  script.onerror = fail;
  document.head.appendChild(script);
}}))())JS",
                     fmt::arg("main", kPdfjsMainUrl), fmt::arg("main_sha", kPdfjsMainSha384),
                     fmt::arg("worker", kPdfjsWorkerUrl), fmt::arg("worker_sha", kPdfjsWorkerSha384));
}

// Built by joining strings, not by fmt, so its braces stay single. Scale 2.0 turns a page of 612
// by 792 points into a canvas of 1224 by 1584 pixels.
std::string render_script(const std::string& base64) {
  std::string script = R"JS((async () => {
  const text = atob(")JS";
  // Base64 uses only letters, digits, +, / and =, so it can stand inside the quoted string without
  // escaping.
  script += base64;
  script += R"JS(");
  const data = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) data[i] = text.charCodeAt(i);
  const pdf = await pdfjsLib.getDocument({ data }).promise;
  const page = await pdf.getPage(1);
  const viewport = page.getViewport({ scale: 2.0 });
  const canvas = document.createElement("canvas");
  canvas.height = viewport.height;
  canvas.width = viewport.width;
  const context = canvas.getContext("2d");
  await page.render({ canvasContext: context, viewport }).promise;
  return canvas.toDataURL("image/png");
})())JS";
  return script;
}

Result<std::string> read_pdf(const std::string& path) {
  return read_regular_file(path, {kMaxPdfTemplateBytes, "The PDF file is larger than 64 MiB."});
}

}  // namespace

Result<std::string> render_pdf_first_page(platform::HeadlessBrowser& layer, const std::string& source_path) {
  // Read first: a file that cannot be taken needs no browser.
  std::string bytes = TRY(read_pdf(source_path));
  auto options = layer.default_options();
  if (!options) return err("Failed to launch browser for conversion: " + options.error());
  options->headless = true;
  // Without this the loader script could not get pdf.js, since its .invalid addresses do not
  // resolve.
  options->serve = serve_pdfjs;

  // Declared in this order, the tab goes before the browser on every return.
  auto browser = TRY(layer.launch(std::move(*options)));
  auto tab_result = browser->new_tab();
  if (!tab_result) return err("Failed to create tab: " + tab_result.error());
  std::unique_ptr<platform::BrowserTab> tab = std::move(*tab_result);

  if (auto s = tab->navigate("about:blank"); !s) return err("Failed to load blank page: " + s.error());
  if (auto s = tab->wait_until_navigated(); !s) return err("Failed to navigate: " + s.error());
  if (auto s = tab->evaluate(loader_script(), true); !s) return err("Failed to inject pdf.js: " + s.error());

  auto rendered = tab->evaluate(render_script(base64_encode(bytes)), true);
  if (!rendered) return err("Failed to render PDF via pdf.js: " + rendered.error());
  if (!rendered->is_string()) return err("Failed to get data URL from canvas");
  const std::string& url = rendered->get_ref<const std::string&>();
  // "data:image/png;base64,iVBO" is cut after its comma, leaving "iVBO" to decode.
  auto comma = url.find(',');
  if (comma == std::string::npos) return err("Invalid data URL");
  auto png = base64_decode(std::string_view(url).substr(comma + 1));
  if (!png) return err("Failed to decode canvas base64: " + png.error());
  return std::move(*png);
}

}  // namespace tesmora::commands
