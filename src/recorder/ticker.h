#pragma once

// Elapsed time and sleeps of the recorder's waits, so tests can run them
// without waiting.

#include <chrono>
#include <memory>

namespace tesmora::recorder {

class Ticker {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~Ticker() = default;
  virtual Clock::time_point now() = 0;
  virtual void sleep(std::chrono::milliseconds duration) = 0;

  // Whole milliseconds since `start`.
  int64_t elapsed_ms(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now() - start).count();
  }
};

std::shared_ptr<Ticker> steady_ticker();

}  // namespace tesmora::recorder
