#pragma once

// Named steps of work that must survive a crash at any point (the restore,
// the merges, publishing a team guide), where a test driver may end the
// process as a crash would, to show that every step boundary leaves the data
// whole.

#include <functional>
#include <string_view>

namespace tesmora {

void set_step_hook(std::function<void(std::string_view step)> hook);
// Calls the hook, if one is set, with the step's name.
void reach_step(std::string_view step);

}  // namespace tesmora
