#pragma once

// What the recorder learns about top-level windows. Linux backend: X11
// properties (_NET_ACTIVE_WINDOW, _NET_WM_NAME, _NET_WM_PID) and /proc;
// double: fixed answers.

#include <cstdint>
#include <string>
#include <vector>

#include "util/result.h"

namespace tesmora::platform {

struct ForegroundWindow {
  std::string title;
  // Full path of the window's executable; empty when the process is known
  // but its executable is not.
  std::string executable_path;
};

// A top-level window of this process, as the desktop shows it.
struct OwnWindow {
  bool visible = false;
  int x = 0;  // outer position and size, frame included
  int y = 0;
  int width = 0;
  int height = 0;
};

class WindowInfo {
 public:
  virtual ~WindowInfo() = default;
  // The window that has the keyboard focus; when the system names none, the
  // top-level window under the pointer.
  virtual Result<ForegroundWindow> foreground_window() = 0;
  // The window the user worked in last: the foreground window, unless it is
  // one of this process's (the recorder widget the user just clicked), then
  // the topmost visible window of another program.
  virtual Result<ForegroundWindow> user_window() { return foreground_window(); }
  // The top-level window under the pointer when the last button went down
  // at (x, y) (what the user clicked, also when the click closed it), else
  // the one there now; fails when that window names no process.
  virtual Result<ForegroundWindow> window_at_press(int32_t /*x*/, int32_t /*y*/) {
    return err("no window at the point is known");
  }
  // Every top-level window this process has created.
  virtual Result<std::vector<OwnWindow>> own_windows() = 0;
};

}  // namespace tesmora::platform
