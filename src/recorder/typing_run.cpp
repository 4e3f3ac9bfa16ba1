#include "recorder/typing_run.h"

#include <mutex>

#include "util/text.h"

namespace tesmora::recorder {

std::string mask_secret(std::string_view text) {
  std::string masked;
  for (std::size_t i = utf8_length(text); i > 0; --i) masked += "\u2022";
  return masked;
}

std::optional<TypingRun> take_typing_run(RecorderShared& shared) {
  std::lock_guard buffer_lock(shared.typing_buffer_mutex);
  TypingRun run;
  run.text = shared.typing_buffer;
  // clear() keeps the buffer's storage for the next run.
  shared.typing_buffer.clear();
  if (run.text.empty()) return std::nullopt;
  {
    std::lock_guard window_lock(shared.typing_window_mutex);
    run.window = std::exchange(shared.typing_window, std::nullopt);
    std::lock_guard point_lock(shared.typing_point_mutex);
    run.point = std::exchange(shared.typing_point, std::nullopt);
  }
  if (shared.typing_secret.exchange(false)) run.text = mask_secret(run.text);
  return run;
}

}  // namespace tesmora::recorder
