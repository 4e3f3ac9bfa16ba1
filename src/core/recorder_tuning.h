#pragma once

// The recorder's waits and its lines on the standard streams. The program
// uses the defaults; tests shorten the waits or run them on a clock of their
// own and read the lines.

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "core/ticker.h"

namespace tesmora::recorder {

using namespace std::chrono_literals;

struct RecorderTimings {
  std::chrono::milliseconds poll = 5ms;                 // polls for the guide and the order
  std::chrono::milliseconds guide_wait = 1000ms;        // how long an action waits for its guide
  std::chrono::milliseconds double_click_wait = 500ms;  // a click waits for a second press
  std::chrono::milliseconds stop_delay = 100ms;
  std::chrono::milliseconds stop_timeout = 2000ms;
  std::chrono::milliseconds stop_poll = 10ms;
};

struct RecorderLines {
  std::function<void(std::string_view)> out;
  std::function<void(std::string_view)> err;
  // One line at a time to standard output and standard error.
  static RecorderLines standard();
};

struct RecorderTuning {
  std::shared_ptr<Ticker> ticker = steady_ticker();
  RecorderTimings timings;
  RecorderLines lines = RecorderLines::standard();
};

}  // namespace tesmora::recorder
