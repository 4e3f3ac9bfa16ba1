#pragma once

// Writes that move steps within their guide.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "db/connection.h"
#include "db/models/step.h"
#include "db/pool.h"
#include "db/queries/editor.h"
#include "util/result.h"

namespace tesmora::db {

// Answered instead of letting a position leave the 32-bit range, after which
// the guide's steps could no longer be read.
inline constexpr std::string_view kPositionOutOfRange =
    "Cannot move the steps: a step position would exceed the largest allowed value.";

// Moves every step of the guide at or after `from_index` down by `by` (> 0).
// Refused with kPositionOutOfRange, with no row changed, when any of them
// would pass the 32-bit range.
Status shift_step_positions(const Pool& pool, std::string_view project_id, int32_t from_index, int32_t by);

// Makes room at the step's position and inserts it there, stamping its
// guide: the lock check, the shift, the insert and the stamp in one
// transaction, so two inserts at one position never share it.
Result<Step> insert_step_at(const Pool& pool, const Step& step, const Editor& editor);

// Writes each step back over its row (every field but id and project_id),
// in list order: the lock of the step's own guide, the row, the touch of that
// guide. The row is matched by id and guide together, so a step cannot reach
// a row of another guide. All steps or none: one transaction, whose lock
// checks run on its own connection.
Status update_step_rows(const Pool& pool, std::span<const Step> steps, const Editor& editor);

// One step's position, only when the step belongs to the guide.
Status set_step_position(Connection& conn, std::string_view step_id, std::string_view project_id, int32_t position);

}  // namespace tesmora::db
