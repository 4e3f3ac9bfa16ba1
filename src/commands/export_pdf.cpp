/*
 * Prints one guide to a PDF through a headless browser, using the same page input as the HTML
 * export.
 */
#include "commands/export_pdf.h"

#include <cstdio>

#include <fmt/format.h>

#include "commands/export_request.h"
#include "exporter/pdf/guide_pdf.h"

namespace tesmora::commands {

Result<core::Json> export_project_to_pdf(core::Call& call) {
  auto request = TRY(read_export_request(call, true));
  auto source = TRY(load_project_for_export(request.id, call.app(), *request.state, request.library_id));
  const ExportSettings settings = read_export_settings(request, true);
  if (settings.custom_logo_url) fmt::print(stderr, "Exporting with custom logo: {}\n", *settings.custom_logo_url);
  if (settings.branding.template_path) {
    fmt::print(stderr, "Exporting with PDF template: {}\n", *settings.branding.template_path);
  }
  // May be null when the program has no browser. The test comes after loading, so a bad argument
  // or an unknown guide is reported ahead of a missing browser.
  const auto& browsers = call.app().services().headless_browser;
  if (!browsers) return err("Failed to launch headless browser: no headless browser is available");
  // The writer gets the page's input instead of finished HTML, and writes the target itself.
  TRY(exporter::write_guide_pdf(*browsers, html_export_input(source, request, settings, call.app()),
                                request.target_path));
  return nullptr;
}

}  // namespace tesmora::commands
