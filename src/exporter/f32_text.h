#pragma once

#include <string>

namespace tesmora::exporter {

// The shortest decimal text that reads back as the same single-precision
// value, never with an exponent: 8, 0, 37.125, 11.88, 89.100006.
std::string f32_text(float v);

}  // namespace tesmora::exporter
