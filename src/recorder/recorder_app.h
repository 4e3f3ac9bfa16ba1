#pragma once

// What the recorder reaches of the running application: the platform
// services, the runtime, the shell and the recorder's part of the
// application state. Cheap to copy; every action gets its own copy.

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/accessibility.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "platform/shell.h"
#include "platform/window_info.h"
#include "recorder/monitor_list.h"
#include "recorder/recorder_shared.h"
#include "recorder/recording_selection.h"
#include "recorder/recording_store.h"
#include "recorder/ticker.h"

namespace tesmora::recorder {

using namespace std::chrono_literals;

struct RecorderTimings {
  std::chrono::milliseconds poll = 5ms;            // polls for the guide and the order
  std::chrono::milliseconds guide_wait = 1000ms;   // how long an action waits for its guide
  std::chrono::milliseconds double_click_wait = 500ms;  // a click waits for a second press
  std::chrono::milliseconds stop_delay = 100ms;
  std::chrono::milliseconds stop_timeout = 2000ms;
  std::chrono::milliseconds stop_poll = 10ms;
};

// The recorder's lines on the standard streams.
struct RecorderLines {
  std::function<void(std::string_view)> out;
  std::function<void(std::string_view)> err;
  static RecorderLines standard();
};

// The recorder's part of the application state, registered with it.
struct RecorderState {
  std::shared_ptr<RecorderShared> recorder;
  RecordingSelection selection;
  MonitorList displays;
  std::shared_ptr<RecordingStore> store;
};

struct RecorderEnv {
  std::shared_ptr<platform::Screen> screen;
  std::shared_ptr<platform::Accessibility> accessibility;
  std::shared_ptr<platform::WindowInfo> windows;
  std::shared_ptr<platform::Clock> clock;  // wall clock of the double-click test
  std::shared_ptr<Ticker> ticker;
  platform::Shell* shell = nullptr;
  // Starts a task on the asynchronous runtime; never waits for it.
  std::function<void(std::function<void()>)> spawn;
  RecorderTimings timings;
  RecorderLines lines = RecorderLines::standard();
};

struct RecorderApp {
  std::shared_ptr<const RecorderEnv> env;
  // The registered state, or nullptr while none is registered.
  std::function<std::shared_ptr<RecorderState>()> state;

  std::shared_ptr<RecorderState> lookup_state() const { return state ? state() : nullptr; }
};

}  // namespace tesmora::recorder
