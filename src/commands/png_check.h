#pragma once

// Whether bytes are a PNG that decodes to the end of its pixel data.

#include <string_view>

namespace tesmora::commands {

bool is_decodable_png(std::string_view bytes);

}  // namespace tesmora::commands
