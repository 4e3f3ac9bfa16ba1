#include "exporter/html/step_section.h"

#include <fmt/format.h>

#include "exporter/images/png_encode.h"
#include "exporter/images/step_image.h"
#include "exporter/linkify.h"
#include "util/base64.h"

namespace tesmora::exporter {

std::optional<std::string> render_step_png(const Step& step, const std::filesystem::path& library_root,
                                           bool confine, std::optional<Rgba> ring_color) {
  auto shot = load_step_screenshot(library_root, step.image_path, confine);
  if (!shot) return std::nullopt;
  return encode_png(render_step_image(*shot, step_view_of(step), kStepFrameWidth, kStepFrameHeight, ring_color));
}

std::string render_step_section(const Step& step, std::optional<uint32_t> number, const StepSectionContext& ctx) {
  static const std::optional<InstructionOverrides> kNoOverrides;
  const std::string text_html = linkify_html(instruction_for_step(step, ctx.overrides ? *ctx.overrides : kNoOverrides));
  const bool info = !number.has_value();
  const std::string header_class = info ? "step-header information" : "step-header";
  const std::string number_class = info ? "step-number information" : "step-number";
  const std::string number_text = info ? "i" : std::to_string(*number);
  const std::string instruction_class = info ? "step-instruction information" : "step-instruction";
  const std::string alt = info ? "Info Image" : "Step " + number_text;

  std::string out;
  out += "        <section class=\"step\">\n";
  out += "            <div class=\"" + header_class + "\">\n";
  out += "                <div class=\"" + number_class + "\">" + number_text + "</div>\n";
  out += "                <div class=\"step-content\">\n";
  out += "                    <h2 class=\"" + instruction_class + "\">" + text_html + "</h2>\n";
  if (step.description) {
    out += "                    <p class=\"step-description\">" + linkify_html(*step.description) + "</p>\n";
  }
  out += "                </div>\n";
  out += "            </div>\n";
  if (auto png = render_step_png(step, ctx.library_root, ctx.confine_step_images, ctx.ring_color)) {
    out += "            <div class=\"image-container\">\n";
    out += "                <img src=\"data:image/png;base64," + base64_encode(*png) + "\" class=\"step-image\" alt=\"" +
           alt + "\" />\n";
    out += "            </div>\n";
  }
  out += "        </section>\n";
  out += "\n";
  return out;
}

void StepProgress::report() {
  std::lock_guard lock(mutex_);
  emit_export_progress(send_, bulk_, ++finished_, total_);
}

std::string render_step_task(const NumberedStep& item, const StepSectionContext& ctx, StepProgress& progress) {
  std::string section = render_step_section(*item.step, item.number, ctx);
  progress.report();
  return section;
}

}  // namespace tesmora::exporter
