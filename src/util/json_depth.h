#pragma once

// A nesting limit for JSON that comes from outside the program (protocol
// lines, the page's calls, files from archives and other machines). The
// parser itself keeps its own stack, but copying a parsed value recurses
// once per level, so a line of a few hundred kilobytes of "[[[[..." would
// end the process; such text is refused before it is parsed.

#include <string_view>

namespace tesmora {

inline constexpr int kMaxJsonDepth = 128;

// True when no array or object in `text` opens more than `max_depth` levels
// deep. Brackets inside strings do not count; the text need not be valid.
bool json_depth_within(std::string_view text, int max_depth = kMaxJsonDepth);

// "JSON nested deeper than 128 levels"
inline constexpr std::string_view kJsonTooDeep = "JSON nested deeper than 128 levels";

}  // namespace tesmora
