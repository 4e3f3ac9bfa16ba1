/*
 * Turns one guide step into Markdown and, when the step has a picture, writes it as a PNG before
 * adding the image line that points to it. A numbered step becomes a heading with an italic
 * description, an unnumbered one a block quote. The file name is worked out once, so the file on
 * disk and the link in the text agree.
 */
#include "exporter/markdown/step_markdown.h"

#include "exporter/file_bytes.h"
#include "exporter/linkify.h"
#include "util/id.h"
#include "util/text.h"

namespace tesmora::exporter {

// An empty text gives no lines. "a\r\n\nb" gives "a", "" and "b"; a "\r" with no "\n" after it
// stays in its line.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

// Number 3 gives "step_3.png". Without a number, a non-UUID id at position 4 gives
// "step_info_4.png"; the "info" part keeps it apart from numbered step 4.
std::string markdown_image_file_name(const Step& step, std::optional<uint32_t> number, std::size_t position) {
  if (number) return "step_" + std::to_string(*number) + ".png";
  // Ids are UUID text; anything else could name a path outside the folder.
  if (is_canonical_uuid(step.id)) return "step_info_" + step.id + ".png";
  return "step_info_" + std::to_string(position) + ".png";
}

Result<std::string> render_step_markdown(const Step& step, std::optional<uint32_t> number, std::size_t position,
                                         const StepMarkdownContext& ctx) {
  images::PictureBuffers buffers;
  return render_step_markdown(step, number, position, ctx, buffers);
}

Result<std::string> render_step_markdown(const Step& step, std::optional<uint32_t> number, std::size_t position,
                                         const StepMarkdownContext& ctx, images::PictureBuffers& buffers) {
  static const std::optional<InstructionOverrides> kNoOverrides;
  const std::string text = linkify_markdown(instruction_for_step(step, ctx.overrides ? *ctx.overrides : kNoOverrides));
  std::string out;
  if (number) {
    out += "## " + std::to_string(*number) + ". " + text + "\n\n";
    if (step.description) {
      out += '_';
      // Trimmed because Markdown does not read "_" next to a space as the start or end of
      // emphasis.
      out += linkify_markdown(trim_unicode_whitespace(*step.description));
      out += "_\n\n";
    }
  } else {
    out += "> **\u2139\uFE0F " + text + "**\n>\n";
    if (!step.description) {
      out += "\n";
    } else {
      std::string quoted;
      // Split after linkifying, so that every line of the final text gets its own "> ": "a\nb"
      // becomes "> a\n> b".
      for (const std::string& line : split_lines(linkify_markdown(*step.description))) {
        if (!quoted.empty()) quoted += "\n";
        quoted += "> " + line;
      }
      out += quoted + "\n\n";
    }
  }
  if (auto png = step_picture_into(step, ctx.library_root, ctx.ring_color, PictureFormat::Png, ctx.frames, buffers)) {
    const std::string file = markdown_image_file_name(step, number, position);
    // A failed write returns here, so no text is handed back with a link to a missing picture.
    TRY(write_file_bytes(ctx.images_dir / file, *png));
    const std::string alt = number ? "Step " + std::to_string(*number) : "Info Image";
    out += "![" + alt + "](" + markdown_link_target(ctx.images_folder_name + "/" + file) + ")\n\n";
  }
  out += "---\n\n";
  return out;
}

std::string markdown_link_target(std::string_view path) {
  std::string line;
  for (char c : path) {
    if (c == '\n') {
      line += "%0A";
    } else if (c == '\r') {
      line += "%0D";
    } else {
      line += c;
    }
  }
  return "<" + markdown_destination(line) + ">";
}

std::string html_path_attribute(std::string_view path) {
  std::string spaced;
  // Spaces go first, then the escaping: "a b&c.png" becomes "a%20b&amp;c.png".
  for (char c : path) spaced += c == ' ' ? std::string("%20") : std::string(1, c);
  return html_escape(spaced);
}

}  // namespace tesmora::exporter
