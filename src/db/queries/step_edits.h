#pragma once

// Changes of existing steps, each through the owner of the row: the guide the
// step belongs to is lock-checked (with a machine id) and touched, whichever
// guide the caller named. A step id that names no row changes nothing and
// touches nothing. Each statement commits on its own.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/pool.h"
#include "db/queries/editor.h"
#include "util/result.h"

namespace tesmora::db {

// instruction_edited, bound as given (an empty text stays empty).
Status set_step_instruction(const Pool& pool, std::string_view step_id, std::string_view instruction,
                            const Editor& editor);
// description; none stores NULL.
Status set_step_description(const Pool& pool, std::string_view step_id, const std::optional<std::string>& description,
                            const Editor& editor);
// The three framing values together; none stores NULL.
Status set_step_viewport(const Pool& pool, std::string_view step_id, std::optional<double> zoom,
                         std::optional<int32_t> x, std::optional<int32_t> y, const Editor& editor);
Status set_step_masked(const Pool& pool, std::string_view step_id, bool masked, const Editor& editor);
// Deletes the row (the screenshot is the caller's).
Status delete_step_row(const Pool& pool, std::string_view step_id, const Editor& editor);

}  // namespace tesmora::db
