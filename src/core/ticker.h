#pragma once

// Elapsed time and the sleeps of the recorder's waits, so tests can hold a
// click in its wait for a second press, or watch the waits.

#include <chrono>
#include <cstdint>
#include <memory>

namespace tesmora::recorder {

class Ticker {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~Ticker() = default;
  virtual Clock::time_point now() = 0;
  virtual void sleep(std::chrono::milliseconds duration) = 0;
  // The wait of a single click for a second press that would make it a
  // double click.
  virtual void double_click_wait(std::chrono::milliseconds duration) { sleep(duration); }

  // Whole milliseconds since `start`.
  int64_t elapsed_ms(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now() - start).count();
  }
};

std::shared_ptr<Ticker> steady_ticker();

}  // namespace tesmora::recorder
