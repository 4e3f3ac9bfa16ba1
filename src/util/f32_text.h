#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace tesmora {

// The shortest decimal text that reads back as the same single-precision
// value, never with an exponent: 8, 0, 37.125, 11.88, 89.100006.
std::string f32_text(float v);

// The same value as a JSON number written in that form (0.99, not
// 0.9900000095367432); null when it is not finite.
nlohmann::ordered_json f32_json(float v);

}  // namespace tesmora
