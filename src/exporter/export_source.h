#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "exporter/export_records.h"
#include "exporter/images/frame_cache.h"

namespace tesmora::exporter {

// A guide as the writers receive it.
struct ExportSource {
  Project project;
  std::vector<Step> steps;             // in order_index order
  std::filesystem::path library_root;  // base of the steps' image paths
  std::filesystem::path storage_root;  // base of branding and logo paths
  // Team-library folders are shared with others: a step image path there
  // must stay inside the folder (absolute or climbing paths count as missing).
  bool confine_step_images = false;
  // Step pictures made by earlier exports, when the caller keeps them.
  std::shared_ptr<const FrameCache> frames;
};

}  // namespace tesmora::exporter
