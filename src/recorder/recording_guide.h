#pragma once

// The database part of a recording's start.

#include <cstdint>
#include <optional>
#include <string>

#include "core/app.h"
#include "core/state.h"
#include "util/result.h"

namespace tesmora::recorder {

// Picks the guide's database, checks its edit lock, creates the guide "Dev
// Project" when no guide has exactly this id, and answers the first order
// index of the new steps: after the last step, or `insert_at` once the steps
// from there on have moved up by 10000.
Result<int32_t> prepare_recording_guide(core::App& app, core::AppState& state, const std::string& project_id,
                                        const std::optional<std::string>& library_id, std::optional<int32_t> insert_at);

}  // namespace tesmora::recorder
