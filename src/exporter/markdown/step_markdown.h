#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "exporter/export_text.h"
#include "exporter/html/step_section.h"
#include "util/result.h"
#include "util/rgba_image.h"

namespace tesmora::exporter {

struct StepMarkdownContext {
  std::filesystem::path library_root;
  bool confine_step_images = false;
  std::filesystem::path images_dir;
  std::string images_folder_name;
  const std::optional<InstructionOverrides>* overrides = nullptr;
  std::optional<Rgba> ring_color;
  const FrameCache* frames = nullptr;  // pictures made before, when given
};

// One step's piece of the document; its screenshot is saved as a PNG in the
// images folder. `position` (1-based place in the guide) names an information
// step's file when its id is not UUID text and so cannot be a file name.
Result<std::string> render_step_markdown(const Step& step, std::optional<uint32_t> number, std::size_t position,
                                         const StepMarkdownContext& ctx);
// The same, the picture made in a rendering worker's buffers.
Result<std::string> render_step_markdown(const Step& step, std::optional<uint32_t> number, std::size_t position,
                                         const StepMarkdownContext& ctx, images::PictureBuffers& buffers);

// The file name of a step's screenshot in the images folder.
std::string markdown_image_file_name(const Step& step, std::optional<uint32_t> number, std::size_t position);

// Lines of a text as the Markdown writer quotes them: "\n" ends a line, a
// "\r" before it is dropped, and a final line break makes no empty line.
std::vector<std::string> split_lines(std::string_view text);

// A relative path as a Markdown link target: in angle brackets, the form
// CommonMark and GitHub-style readers take with spaces in it (escaped as
// `markdown_destination` does, line breaks percent-encoded).
std::string markdown_link_target(std::string_view path);

// A relative path as an HTML attribute value: spaces percent-encoded, the
// rest escaped as text.
std::string html_path_attribute(std::string_view path);

}  // namespace tesmora::exporter
