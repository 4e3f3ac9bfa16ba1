/*
 * Moves a finished typing run out of the shared state, masking its text if it was marked secret.
 */
#include "recorder/typing_run.h"

#include <utility>

#include "util/text.h"

namespace tesmora::recorder {

std::string mask_secret(std::string_view text) {
  std::string masked;
  for (std::size_t i = utf8_length(text); i > 0; --i) masked += "\u2022";
  return masked;
}

std::optional<TypingRun> take_typing_run(RecorderShared& shared) {
  auto buffer = lock_state(shared.typing_buffer);
  if (!buffer.ok()) return std::nullopt;
  TypingRun run;
  run.text = **buffer;
  // clear() keeps the buffer's storage for the next run.
  (*buffer)->clear();
  if (run.text.empty()) return std::nullopt;
  // The locks nest in the order buffer, window, point, noun; when one fails, its value and the
  // later ones stay where they are.
  if (auto window = lock_state(shared.typing_window); window.ok()) {
    run.window = std::exchange(**window, std::nullopt);
    if (auto point = lock_state(shared.typing_point); point.ok()) {
      run.point = std::exchange(**point, std::nullopt);
      if (auto noun = lock_state(shared.typing_noun); noun.ok()) run.noun = std::exchange(**noun, std::nullopt);
    }
  }
  // The exchange also clears the flag, so one secret run does not mask the next.
  if (shared.typing_secret.exchange(false)) run.text = mask_secret(run.text);
  return run;
}

}  // namespace tesmora::recorder
