#pragma once

// The commands on the steps of a guide: reading, order, texts, insertion and
// deletion, framing and masking of the screenshot.

#include <string_view>

#include "core/call.h"

namespace tesmora::commands {

inline constexpr std::string_view kStepNotFound = "Step not found";

// projectId, libraryId?: the guide's steps in ascending order_index.
Result<core::Json> get_steps(core::Call& call);
// projectIds, libraryId?, libraryIdsByProject?: guide id -> its steps, guides
// without steps left out; all or nothing.
Result<core::Json> get_steps_for_project_ids(core::Call& call);

// steps (whole step objects, renumbered by the page), libraryId?: null.
Result<core::Json> update_step_order(core::Call& call);
// projectId, stepIds, libraryId?: positions 1..n in list order; null.
Result<core::Json> reorder_steps(core::Call& call);

// id, projectId, instruction, libraryId?: null.
Result<core::Json> update_step_instruction(core::Call& call);
// id, projectId, description?, libraryId?: null.
Result<core::Json> update_step_description(core::Call& call);

// projectId, orderIndex, actionType, libraryId?: the new blank step.
Result<core::Json> insert_empty_step(core::Call& call);
// id, projectId, libraryId?: the row, then its screenshot; null.
Result<core::Json> delete_step(core::Call& call);

// id, projectId, zoom, x, y, libraryId?: null.
Result<core::Json> update_step_viewport(core::Call& call);
// id, projectId, base64Image, libraryId?: the screenshot replaced; null.
Result<core::Json> save_masked_image(core::Call& call);

}  // namespace tesmora::commands
