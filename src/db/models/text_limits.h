#pragma once

// The longest texts and the most steps this program's own writers store.
// Texts are counted in Unicode characters (code points): the page's inputs
// allow at most this many characters (UTF-16 units are never fewer), the core's
// edit commands refuse more, and rows read from others (archives, packs,
// team folders) that hold more are refused rather than loaded whole.

#include <cstddef>

namespace tesmora::db::models {

inline constexpr std::size_t kMaxGuideTitleChars = 1'000;
inline constexpr std::size_t kMaxGuideDescriptionChars = 50'000;
inline constexpr std::size_t kMaxInstructionChars = 50'000;
inline constexpr std::size_t kMaxStepDescriptionChars = 50'000;
inline constexpr std::size_t kMaxWindowTitleChars = 1'000;
inline constexpr std::size_t kMaxProcessNameChars = 1'000;
inline constexpr std::size_t kMaxPersonNameChars = 200;
inline constexpr std::size_t kMaxThemeIdChars = 64;
inline constexpr std::size_t kMaxStepsPerGuide = 10'000;

// Texts the program makes itself, bounded for rows read from others: a step's
// kind ("click", "information"), a computer's id, a library's id, a
// screenshot's path in its library, and a setting's name and value (the
// presets bundle and the custom style sheet are the longest values).
inline constexpr std::size_t kMaxActionTypeChars = 64;
inline constexpr std::size_t kMaxMachineIdChars = 200;
inline constexpr std::size_t kMaxLibraryIdChars = 200;
inline constexpr std::size_t kMaxImagePathChars = 1'000;
inline constexpr std::size_t kMaxSettingKeyChars = 200;
inline constexpr std::size_t kMaxSettingValueChars = 1'000'000;

}  // namespace tesmora::db::models
