#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "exporter/export_progress.h"
#include "exporter/export_text.h"
#include "exporter/images/frame_cache.h"
#include "images/picture_buffers.h"
#include "util/rgba_image.h"

namespace tesmora::exporter {

// What every step task of one page shares (read-only but the counter).
struct StepSectionContext {
  std::filesystem::path library_root;
  bool confine_step_images = false;
  const std::optional<InstructionOverrides>* overrides = nullptr;
  std::optional<Rgba> ring_color;
  bool jpeg = false;  // the pictures as JPEG, not PNG
  // When set, each picture is a file in this folder that the page names
  // (step_picture_name) instead of data inside the page.
  std::optional<std::filesystem::path> picture_folder;
  const FrameCache* frames = nullptr;  // pictures made before, when given
};

// The file name of the picture of the step at `position` (from 0):
// "step-1.jpg", "step-2.png", ...
std::string step_picture_name(size_t position, bool jpeg);

// The <section> of one step: number (or "i"), text, description and the
// rendered screenshot as a PNG data URI (or as the context says).
std::string render_step_section(const NumberedStep& item, const StepSectionContext& ctx);
// The same, the picture made in a rendering worker's buffers.
std::string render_step_section(const NumberedStep& item, const StepSectionContext& ctx,
                                images::PictureBuffers& buffers);

// The finished-step count of one document. Each report counts one more step
// and sends it; the two happen under one small lock so the page sees the
// counts in order (the steps themselves still render in parallel).
class StepProgress {
 public:
  StepProgress(uint64_t total, const BulkProgress* bulk, const EventSender& send)
      : total_(total), bulk_(bulk), send_(send) {}
  void report();

 private:
  std::mutex mutex_;
  uint64_t finished_ = 0;
  uint64_t total_;
  const BulkProgress* bulk_;
  const EventSender& send_;
};
std::string render_step_task(const NumberedStep& item, const StepSectionContext& ctx, StepProgress& progress,
                             images::PictureBuffers& buffers);

}  // namespace tesmora::exporter
