#pragma once

// The picture the page sends when the user masks a screenshot: Base64 of a
// PNG, optionally behind a data-URL prefix ending in a comma.

#include <string>
#include <string_view>

#include "util/result.h"

namespace tesmora::commands {

inline constexpr std::string_view kEmptyMaskedImage = "The masked image is empty.";
inline constexpr std::string_view kUndecodableMaskedImage = "The masked image is not a readable PNG picture.";

// The PNG bytes. Errors: the Base64 decoder's texts, kEmptyMaskedImage, or
// kUndecodableMaskedImage (the screenshot is the only copy, so nothing that
// cannot be shown again may replace it).
Result<std::string> decode_masked_image(std::string_view base64_image);

}  // namespace tesmora::commands
