#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/point.h"
#include "core/recorder_shared.h"

namespace tesmora::recorder {

// One typing run as it is handed over: the text (masked when it went into a
// password field) and the focused element's description and centre from the
// moment the run began.
struct TypingRun {
  std::string text;
  std::optional<std::string> window;
  std::optional<Point> point;
  std::optional<std::string> noun;  // the field's kind, when it had no description
};

// Takes the run out of the shared state, leaving it empty; nullopt when
// nothing was typed or the buffer cannot be locked.
std::optional<TypingRun> take_typing_run(RecorderShared& shared);

// One "•" per character: a secret's length is all that is kept of it.
std::string mask_secret(std::string_view text);

}  // namespace tesmora::recorder
