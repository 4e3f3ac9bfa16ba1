#include "recorder/recording_selection.h"

namespace tesmora::recorder {

std::optional<GuideTarget> copy_selection(RecordingSelection& selection) {
  std::optional<std::string> project;
  {
    std::lock_guard lock(selection.project_mutex);
    project = selection.project_id;
  }
  std::optional<std::string> library;
  {
    std::lock_guard lock(selection.library_mutex);
    library = selection.library_id;
  }
  if (!project) return std::nullopt;
  return GuideTarget{std::move(*project), std::move(library)};
}

}  // namespace tesmora::recorder
