#pragma once

#include <optional>
#include <string>

#include "core/state.h"

namespace tesmora::recorder {

// Where an action is stored: copied once and kept for the action's life.
struct GuideTarget {
  std::string project_id;
  std::optional<std::string> library_id;
};

// A copy of the recording selection, one lock at a time (a poisoned one
// counts as no value); nullopt while no guide is selected.
std::optional<GuideTarget> copy_selection(core::AppState& state);

}  // namespace tesmora::recorder
