#pragma once

// Unicode lower case and the numeric character classes (tables generated
// from the Unicode data, see tools/unicode/).

#include <string>
#include <string_view>

namespace tesmora {

// Full lower-case mapping of UTF-8 text (invalid bytes become U+FFFD).
std::string to_lower_unicode(std::string_view text);

// General category Nd, Nl or No: any Unicode digit or number.
bool is_unicode_number(char32_t c);

}  // namespace tesmora
