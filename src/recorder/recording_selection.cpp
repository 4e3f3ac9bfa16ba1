/*
 * Joins two separately locked values into one target; a library without a project gives nullopt,
 * while a project without a library is still a target.
 */
#include "recorder/recording_selection.h"

namespace tesmora::recorder {

std::optional<GuideTarget> copy_selection(core::AppState& state) {
  std::optional<std::string> project;
  if (auto guard = lock_state(state.recording_project_id); guard.ok()) project = **guard;
  std::optional<std::string> library;
  if (auto guard = lock_state(state.recording_library_id); guard.ok()) library = **guard;
  if (!project) return std::nullopt;
  return GuideTarget{std::move(*project), std::move(library)};
}

}  // namespace tesmora::recorder
