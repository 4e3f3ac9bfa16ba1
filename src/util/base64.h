#pragma once

// Standard Base64 (RFC 4648: "+" and "/", "=" padding). The decoder is strict:
// padding is required, the last symbol must be canonical, and blanks or line
// breaks are refused. Its error texts reach the user unchanged.

#include <string>
#include <string_view>

#include "util/result.h"

namespace tesmora {

std::string base64_encode(std::string_view bytes);
// The same appended to `out`.
void base64_append(std::string& out, std::string_view bytes);

// Errors: "Invalid symbol {byte}, offset {index}.", "Invalid input length: {n}",
// "Invalid last symbol {byte}, offset {index}." and "Invalid padding".
Result<std::string> base64_decode(std::string_view text);
// The same into `out`, which it replaces, its memory kept: for a decoder
// that takes piece after piece. `out` is unspecified after an error.
Status base64_decode_into(std::string_view text, std::string& out);

}  // namespace tesmora
