#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace tesmora::recorder {

// The guide being recorded into and the library id the start received, each
// behind its own mutex; the guide's lock is always taken first.
struct RecordingSelection {
  std::mutex project_mutex;
  std::optional<std::string> project_id;
  std::mutex library_mutex;
  std::optional<std::string> library_id;
};

// Where an action is stored: copied once and kept for the action's life.
struct GuideTarget {
  std::string project_id;
  std::optional<std::string> library_id;
};

// A copy of the selection, one lock at a time; nullopt while no guide is set.
std::optional<GuideTarget> copy_selection(RecordingSelection& selection);

}  // namespace tesmora::recorder
