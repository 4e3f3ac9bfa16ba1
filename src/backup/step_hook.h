#pragma once

// The named steps of the restore and the merges, where a test driver may end
// the process as a crash would, to show that every step boundary leaves the
// library whole.

#include <functional>
#include <string_view>

namespace tesmora::backup {

void set_step_hook(std::function<void(std::string_view step)> hook);
// Calls the hook, if one is set, with the step's name.
void reach_step(std::string_view step);

}  // namespace tesmora::backup
