#pragma once

// The commands on the steps of a guide: reading, order, texts, insertion and
// deletion, framing and masking of the screenshot.

#include <string_view>

#include "app/call.h"

namespace tesmora::commands {

inline constexpr std::string_view kStepNotFound = "Step not found";

// projectId, libraryId?: the guide's steps in ascending order_index.
Result<app::Json> get_steps(app::Call& call);
// projectIds, libraryId?, libraryIdsByProject?: guide id -> its steps, guides
// without steps left out; all or nothing.
Result<app::Json> get_steps_for_project_ids(app::Call& call);

// steps (whole step objects, renumbered by the page), libraryId?: null.
Result<app::Json> update_step_order(app::Call& call);
// projectId, stepIds, libraryId?: positions 1..n in list order; null.
Result<app::Json> reorder_steps(app::Call& call);

// id, projectId, instruction, libraryId?: null.
Result<app::Json> update_step_instruction(app::Call& call);
// id, projectId, description?, libraryId?: null.
Result<app::Json> update_step_description(app::Call& call);

// projectId, orderIndex, actionType, libraryId?: the new blank step.
Result<app::Json> insert_empty_step(app::Call& call);
// id, projectId, libraryId?: the row, then its screenshot; null.
Result<app::Json> delete_step(app::Call& call);

// id, projectId, zoom, x, y, libraryId?: null.
Result<app::Json> update_step_viewport(app::Call& call);
// id, projectId, base64Image, libraryId?: the screenshot replaced; null.
Result<app::Json> save_masked_image(app::Call& call);

}  // namespace tesmora::commands
