/*
 * Builds the HTML section of one guide step: number or "i", linked text, optional description and
 * picture. The picture is rendered into the caller's buffers and then either written to the
 * picture folder and named in the page, or appended as base64. A worker runs this through the task
 * function, which reports progress once the section is complete. Sections may be made in parallel
 * as long as each worker has its own buffers, since the progress count is the shared state that
 * changes and it is locked.
 */
#include "exporter/html/step_section.h"

#include <fmt/format.h>

#include "exporter/file_bytes.h"
#include "exporter/images/step_image.h"
#include "exporter/linkify.h"
#include "images/jpeg_encode.h"
#include "images/png_encode.h"
#include "util/base64.h"

namespace tesmora::exporter {

namespace {

std::optional<std::string_view> render_step_picture(const Step& step, const StepSectionContext& ctx,
                                                    images::PictureBuffers& buffers) {
  return step_picture_into(step, ctx.library_root, ctx.ring_color,
                           ctx.jpeg ? PictureFormat::PrintJpeg : PictureFormat::Png, ctx.frames, buffers);
}

// Appends where the page finds the picture: its file when the context keeps
// pictures as files and the file could be written, else the data itself.
void append_picture_source(std::string& out, std::string_view picture, size_t position, const StepSectionContext& ctx) {
  // A failed write is not an error: control falls through to the data URI, so the page still shows
  // the picture, only larger.
  if (ctx.picture_folder) {
    const std::string name = step_picture_name(position, ctx.jpeg);
    if (write_file_bytes(*ctx.picture_folder / name, picture)) {
      out += name;
      return;
    }
  }
  out += ctx.jpeg ? "data:image/jpeg;base64," : "data:image/png;base64,";
  base64_append(out, picture);
}

}  // namespace

// Named by position in the guide and not by step number, as information steps have no number yet
// need a distinct file. Position 0 as JPEG gives "step-1.jpg".
std::string step_picture_name(size_t position, bool jpeg) {
  return "step-" + std::to_string(position + 1) + (jpeg ? ".jpg" : ".png");
}

std::string render_step_section(const NumberedStep& item, const StepSectionContext& ctx) {
  images::PictureBuffers buffers;
  return render_step_section(item, ctx, buffers);
}

std::string render_step_section(const NumberedStep& item, const StepSectionContext& ctx,
                                images::PictureBuffers& buffers) {
  const Step& step = *item.step;
  const std::optional<uint32_t> number = item.number;
  // Static, so the reference chosen below has something lasting to bind to when the context brings
  // no overrides.
  static const std::optional<InstructionOverrides> kNoOverrides;
  const std::string text_html = linkify_html(instruction_for_step(step, ctx.overrides ? *ctx.overrides : kNoOverrides));
  // A step without a number is an information step: it shows "i" and gets the extra class on
  // header, number and instruction.
  const bool info = !number.has_value();
  const std::string header_class = info ? "step-header information" : "step-header";
  const std::string number_class = info ? "step-number information" : "step-number";
  const std::string number_text = info ? "i" : std::to_string(*number);
  const std::string instruction_class = info ? "step-instruction information" : "step-instruction";
  const std::string alt = info ? "Info Image" : "Step " + number_text;

  // A view into buffers, valid only until they are used for another picture, so it must be
  // appended before this function returns. None simply leaves the image container out.
  const auto picture = render_step_picture(step, ctx, buffers);
  // Base64 makes 4 characters of every 3 bytes started, so a 10-byte picture needs (10 + 2) / 3 *
  // 4 = 16. The description counts double to leave room for link markup.
  std::string out;
  // The whole section in one allocation: the picture is most of it.
  out.reserve(512 + text_html.size() + (step.description ? step.description->size() * 2 : 0) +
              (picture ? (picture->size() + 2) / 3 * 4 : 0));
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
  if (picture) {
    out += "            <div class=\"image-container\">\n";
    out += "                <img src=\"";
    append_picture_source(out, *picture, item.position, ctx);
    out += "\" class=\"step-image\" alt=\"";
    out += alt;
    out += "\" />\n";
    out += "            </div>\n";
  }
  out += "        </section>\n";
  out += "\n";
  return out;
}

void StepProgress::report() {
  // Held across both the increment and the sending; released in between, a later count could
  // overtake an earlier one.
  std::lock_guard lock(mutex_);
  emit_export_progress(send_, bulk_, ++finished_, total_);
}

// Reports after rendering, and also for a step whose picture could not be made, so the count can
// still reach the total.
std::string render_step_task(const NumberedStep& item, const StepSectionContext& ctx, StepProgress& progress,
                             images::PictureBuffers& buffers) {
  std::string section = render_step_section(item, ctx, buffers);
  progress.report();
  return section;
}

}  // namespace tesmora::exporter
