#pragma once

// The longest texts (text_limits.h) applied where texts come in: an edit
// refuses a longer one, the recorder cuts what it writes to fit.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "db/models/step.h"
#include "util/result.h"

namespace tesmora::db::models {

// "<What> is longer than <n> characters." (`what` begins with a capital.)
Status check_text_limit(std::string_view text, std::size_t max_chars, std::string_view what);
Status check_optional_text_limit(const std::optional<std::string>& text, std::size_t max_chars, std::string_view what);

// Every text of a step the page sends back whole (update_step_order).
Status check_step_texts(const Step& step);

// The text cut after `max_chars` characters.
std::string cut_to_limit(std::string_view text, std::size_t max_chars);

}  // namespace tesmora::db::models
