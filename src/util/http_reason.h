#pragma once

#include <optional>
#include <string_view>

namespace tesmora {

// The standard reason phrase of an HTTP status code ("Not Found" for 404);
// none for a code without one.
std::optional<std::string_view> http_reason_phrase(long status);

}  // namespace tesmora
