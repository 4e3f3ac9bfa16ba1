#pragma once

// Fixtures of the Linux backend tests: the GTK sample window as a child
// process, input injected through XTest, and a plain X window of our own.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/x11_headers.h"
#include "platform/linux/x11_windows.h"
#include "support/temp_dir.h"

namespace tesmora::platform::linux_backend::test {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  int cx() const { return x + width / 2; }
  int cy() const { return y + height / 2; }
};

// Polls `done` every 10 ms until it holds or `limit` has passed.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));

// The sample window, run from a copy in a temporary folder of its own, so
// that its path names nothing of this program.
class SampleForm {
 public:
  SampleForm();
  ~SampleForm();
  bool ready() const { return ready_; }
  const Rect& rect(const std::string& part) const { return rects_.at(part); }
  std::string executable() const;

 private:
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  bool ready_ = false;
  std::map<std::string, Rect> rects_;
};

// A program of the system (zenity, mousepad, xmessage, ...) run as a child
// for the length of a test, with this process's display and buses; its
// home, settings and caches lie in a temporary folder of its own.
class Program {
 public:
  explicit Program(const std::vector<std::string>& argv);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

 private:
  tesmora::test::TempDir home_;
  pid_t pid_ = -1;
};

// The on-screen rectangle of the first mapped top-level window that names
// the process as its own (_NET_WM_PID).
std::optional<Rect> window_of_process(pid_t pid);
// Every mapped top-level window of the process, bottom to top, with its title.
std::vector<std::pair<Rect, std::string>> windows_of_process(pid_t pid);
// Gives that window the input focus, as a window manager would on a click;
// the bare test display has none, and earlier tests move the focus.
bool focus_window_of_process(pid_t pid);

// Synthetic input through XTest on a connection of its own.
class XTestDriver {
 public:
  void move(int x, int y);
  // Press and release in one go, as a touchpad tap or xdotool gives them;
  // the server lets `hold_ms` pass between the two.
  void click(int x, int y, unsigned int button = 1, unsigned long hold_ms = 0);
  void press(int x, int y, unsigned int button = 1);
  void release(unsigned int button = 1);
  void key(KeySym sym, bool shift = false);
  void type(const std::string& ascii);

 private:
  X11Connection x11_;
};

// A plain window of this process: a title, a background colour, _NET_WM_PID.
class PlainWindow {
 public:
  PlainWindow(const std::string& title, Rect rect, unsigned long rgb);
  ~PlainWindow();
  void map();

 private:
  X11Connection x11_;
  XWindow window_ = 0;
};

}  // namespace tesmora::platform::linux_backend::test
