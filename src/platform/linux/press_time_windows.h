#pragma once

// What was on top under the pointer when a mouse button went down. A click
// is described after the press, by which time the program may have opened
// something under the pointer (a drop-down's list): the element asked for is
// the one the button went down on. The input backend notes the top-level
// window at each press and every window the server maps after it, in the
// server's order of events; the accessibility backend asks for the window
// at a press point without the ones mapped since.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/x11_headers.h"
#include "platform/linux/x11_windows.h"

namespace tesmora::platform::linux_backend {

class PressTimeWindows {
 public:
  // On the input thread, as the press is handled.
  // `server_time`: the press's time stamp as the X server gave it.
  void button_pressed(Display* display, int x, int y, unsigned long server_time);
  void window_mapped(XWindow window);
  // On the rest looks' thread: the pointer rests at (x, y), `changes` as
  // counted then.
  void rested(Display* display, int x, int y, uint64_t changes);

  // The top-level window at (x, y) as it was at the last press there, within
  // a few seconds of it; nullopt when no press at that point is known (the
  // caller then asks the server as things are now).
  std::optional<std::optional<TopLevel>> top_level_at_press(Display* display, int x, int y);

  // The change count of the rest looks (rest_looks.h) at the last press,
  // when that press was at (x, y) within a few seconds; nullopt otherwise.
  std::optional<uint64_t> changes_at_press(int x, int y);
  // The same for the last press wherever it was.
  std::optional<uint64_t> changes_at_last_press();
  struct Process {
    std::string executable_path;
    std::string title;
  };
  // The program and title of the top-level window under the last press at
  // (x, y), read as the press was handled or at the rest before it (the
  // window, even its program, may be gone since).
  std::optional<Process> process_at_press(int x, int y);
  // Presses seen so far: a look at a resting pointer that a press overtook
  // may show what the program did about it.
  uint64_t presses();
  // The X server's time stamp of the last press, when it was at (x, y)
  // within a few seconds.
  std::optional<unsigned long> server_time_at_press(int x, int y);

 private:
  std::mutex mutex_;
  bool known_ = false;
  int x_ = 0, y_ = 0;
  std::chrono::steady_clock::time_point at_;
  std::optional<TopLevel> top_;
  uint64_t changes_ = 0;
  unsigned long server_time_ = 0;
  uint64_t presses_ = 0;
  std::optional<Process> process_;
  std::vector<XWindow> mapped_since_;
  // The window under the resting pointer.
  struct Rested {
    int x = 0, y = 0;
    uint64_t changes = 0;
    std::optional<Process> process;
  };
  std::optional<Rested> rested_;
};

// The one of this process: both backends talk to the same X server.
PressTimeWindows& press_time_windows();

}  // namespace tesmora::platform::linux_backend
