#pragma once

// Percent-encoding of URL text, as the page's asset URLs and the page scheme
// use it.

#include <string>
#include <string_view>

namespace tesmora {

// Decodes every "%XX" escape into its byte; a "%" not followed by two hex
// digits stays as it is. The result is raw bytes (not checked as UTF-8).
std::string percent_decode(std::string_view text);

// Encodes every byte except A-Z a-z 0-9 - _ . ! ~ * ' ( ), the way the web's
// encodeURIComponent does, so "/" and ":" are encoded too.
std::string percent_encode_component(std::string_view text);

}  // namespace tesmora
