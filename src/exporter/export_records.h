#pragma once

// The guide and step fields the writers read. These mirror the storage
// records field for field until the storage models are merged in; then the
// aliases below point at them instead.

#include <cstdint>
#include <optional>
#include <string>

namespace tesmora::exporter {

struct Project {
  std::string id;
  std::string title;
  std::optional<std::string> description;
};

struct Step {
  std::string id;
  std::string project_id;
  int32_t order_index = 0;
  std::optional<std::string> action_type;
  std::optional<std::string> instruction_raw;
  std::optional<std::string> instruction_edited;
  std::optional<std::string> window_title;
  std::optional<std::string> process_name;
  std::string image_path = "NONE";
  std::optional<int32_t> click_x;
  std::optional<int32_t> click_y;
  bool is_masked = false;
  std::optional<std::string> description;
  std::optional<double> viewport_zoom;
  std::optional<int32_t> viewport_x;
  std::optional<int32_t> viewport_y;
};

}  // namespace tesmora::exporter
