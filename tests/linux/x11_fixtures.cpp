/*
 * Drives real programs on an X display for the tests: it starts children, finds their windows,
 * injects input and puts up windows of its own. SampleForm and Program spawn in the constructor
 * and end and reap the child in the destructor; the pid links a child to its windows. The lookups,
 * XTestDriver and PlainWindow use separate X connections, so requests are followed by XSync: the
 * server has handled them before another connection looks. A failed spawn does not throw, so a
 * test has to ask ready() or started() first.
 */
#include "linux/x11_fixtures.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <thread>

extern char** environ;

namespace tesmora::platform::linux_backend::test {

// The condition is tested before the clock, so it runs at least once even with a limit of zero. A
// slow condition can overrun the limit, as it is not interrupted.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

namespace {

// "name=x,y,w,h" pieces of the READY line.
std::map<std::string, Rect> parse_ready(const std::string& line) {
  std::map<std::string, Rect> out;
  std::istringstream words(line);
  std::string word;
  // Drops the leading READY itself.
  words >> word;
  while (words >> word) {
    auto eq = word.find('=');
    Rect r;
    // "save=10,20,80,30" is stored under "save" as x 10, y 20, width 80, height 30. A word without
    // '=' or with fewer than four numbers is skipped, and a repeated name keeps its last
    // rectangle.
    if (eq == std::string::npos ||
        std::sscanf(word.c_str() + eq + 1, "%d,%d,%d,%d", &r.x, &r.y, &r.width, &r.height) != 4)
      continue;
    out[word.substr(0, eq)] = r;
  }
  return out;
}

}  // namespace

std::string SampleForm::executable() const { return (dir_ / "sample_form").string(); }

SampleForm::SampleForm() {
  char pattern[] = "/tmp/sample-form-XXXXXX";
  // On this return dir_ is still empty, which tells the destructor that there is no folder to
  // remove.
  if (!mkdtemp(pattern)) return;
  dir_ = pattern;
  std::filesystem::copy_file(SAMPLE_FORM_PATH, executable());
  std::filesystem::permissions(executable(), std::filesystem::perms::owner_all);
  int in[2], out[2];
  // Close-on-exec keeps these descriptors out of the child, while the dup2 copies at 0 and 1
  // survive the exec. Otherwise the child would hold a write end of its own stdin and never see it
  // close.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::string path = executable();
  char* argv[] = {path.data(), nullptr};
  if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent gives up the child's ends. With out[1] still open here, a child that died early
  // would give no end of file and the loop below would run to its deadline.
  close(in[0]);
  close(out[1]);
  stdin_ = in[1];
  stdout_ = out[0];
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
    // Waiting in slices of 100 ms lets the loop check the deadline while the child is silent.
    pollfd p{stdout_, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char c;
    if (read(stdout_, &c, 1) != 1) break;
    if (c != '\n') {
      line += c;
      continue;
    }
    // Lines before READY are dropped. The first READY line ends the wait either way, but the form
    // counts as ready only if "save" was parsed from it.
    if (line.rfind("READY", 0) == 0) {
      rects_ = parse_ready(line);
      ready_ = rects_.count("save") == 1;
      break;
    }
    line.clear();
  }
}

// The child is reaped before its folder goes, since its executable lies there. stdout_ stays open
// until then, so a last write of the child does not meet a closed pipe. The error code keeps
// remove_all from throwing out of a destructor.
SampleForm::~SampleForm() {
  if (stdin_ >= 0) close(stdin_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (stdout_ >= 0) close(stdout_);
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

// argv needs at least the program's name. The raw arrays point into args and env, so neither
// vector may change once its pointers are taken.
Program::Program(const std::vector<std::string>& argv) {
  std::vector<std::string> args = argv;
  std::vector<char*> raw;
  for (auto& a : args) raw.push_back(a.data());
  raw.push_back(nullptr);
  const std::string home = home_.path().string();
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    // The inherited values are left out rather than followed by new ones: with a name listed
    // twice, getenv usually finds the first.
    if (entry.starts_with("HOME=") || entry.starts_with("XDG_CONFIG_HOME=") || entry.starts_with("XDG_DATA_HOME=") ||
        entry.starts_with("XDG_CACHE_HOME=") || entry.starts_with("XDG_STATE_HOME=") ||
        entry.starts_with("GSETTINGS_BACKEND="))
      continue;
    env.emplace_back(entry);
  }
  for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
    env.push_back(std::string(var) + "=" + home);
  // The memory backend keeps GSettings changes inside the child, away from the user's stored
  // settings.
  env.emplace_back("GSETTINGS_BACKEND=memory");
  std::vector<char*> raw_env;
  for (auto& e : env) raw_env.push_back(e.data());
  raw_env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The programs' chatter (GTK warnings) is not the test's output.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The name is looked up in PATH. After a failure the pid is unspecified, hence the explicit -1.
  if (posix_spawnp(&pid_, raw[0], &actions, nullptr, raw.data(), raw_env.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

Program::~Program() {
  // With -1, kill would signal every process it is allowed to, and waitpid would wait for any
  // child.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

namespace {

// The first mapped top-level window that names the process as its own.
std::optional<TopLevel> shown_top_level_of(Display* d, pid_t pid) {
  for (const TopLevel& top : top_levels(d)) {
    XWindowAttributes attrs{};
    // The map state is taken from the frame, the pid from the client inside it.
    if (!XGetWindowAttributes(d, top.frame, &attrs) || attrs.map_state != IsViewable) continue;
    if (window_pid(d, top.client) == pid) return top;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Rect> window_of_process(pid_t pid) {
  X11Connection x11;
  Display* d = x11.get();
  if (!d) return std::nullopt;
  auto top = shown_top_level_of(d, pid);
  XWindowAttributes client{};
  if (!top || !XGetWindowAttributes(d, top->client, &client)) return std::nullopt;
  int x = 0, y = 0;
  XWindow child = 0;
  // The client's own x and y are relative to its parent, which may be a frame, so its corner 0,0
  // is translated to root coordinates.
  XTranslateCoordinates(d, top->client, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return Rect{x, y, client.width, client.height};
}

std::vector<std::pair<Rect, std::string>> windows_of_process(pid_t pid) {
  std::vector<std::pair<Rect, std::string>> out;
  X11Connection x11;
  Display* d = x11.get();
  if (!d) return out;
  for (const TopLevel& top : top_levels(d)) {
    XWindowAttributes attrs{}, client{};
    if (!XGetWindowAttributes(d, top.frame, &attrs) || attrs.map_state != IsViewable) continue;
    // A window whose attributes cannot be read is left out, so the list may be shorter than the
    // process's windows.
    if (window_pid(d, top.client) != pid || !XGetWindowAttributes(d, top.client, &client)) continue;
    int x = 0, y = 0;
    XWindow child = 0;
    XTranslateCoordinates(d, top.client, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    out.emplace_back(Rect{x, y, client.width, client.height}, window_title(d, top.client));
  }
  return out;
}

bool focus_window_of_process(pid_t pid) {
  X11Connection x11;
  Display* d = x11.get();
  if (!d) return false;
  auto top = shown_top_level_of(d, pid);
  if (!top) return false;
  // Stacking applies to the frame, keyboard focus to the client. RevertToPointerRoot lets the
  // focus follow the pointer again once that window is gone.
  XRaiseWindow(d, top->frame);
  XSetInputFocus(d, top->client, RevertToPointerRoot, CurrentTime);
  XSync(d, False);
  return true;
}

void XTestDriver::move(int x, int y) {
  // Screen -1 means the one the pointer is on. The last argument of the XTest calls is a delay in
  // milliseconds; CurrentTime is 0, so there is none.
  XTestFakeMotionEvent(x11_.get(), -1, x, y, CurrentTime);
  XSync(x11_.get(), False);
}

void XTestDriver::click(int x, int y, unsigned int button, unsigned long hold_ms) {
  move(x, y);
  XTestFakeButtonEvent(x11_.get(), button, True, CurrentTime);
  // The server waits out hold_ms before the release, so the XSync below returns only after the
  // hold.
  XTestFakeButtonEvent(x11_.get(), button, False, hold_ms);
  XSync(x11_.get(), False);
}

// The button stays down until release(), which does not move the pointer: a drag is press, move,
// release.
void XTestDriver::press(int x, int y, unsigned int button) {
  move(x, y);
  XTestFakeButtonEvent(x11_.get(), button, True, CurrentTime);
  XSync(x11_.get(), False);
}

void XTestDriver::release(unsigned int button) {
  XTestFakeButtonEvent(x11_.get(), button, False, CurrentTime);
  XSync(x11_.get(), False);
}

void XTestDriver::key(KeySym sym, bool shift) {
  Display* d = x11_.get();
  // The lookup finds a key that bears the symbol at any shift level, so the caller has to say
  // whether Shift is needed.
  const KeyCode code = XKeysymToKeycode(d, sym);
  const KeyCode shift_code = XKeysymToKeycode(d, XK_Shift_L);
  if (shift) XTestFakeKeyEvent(d, shift_code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(d, shift_code, False, CurrentTime);
  XSync(d, False);
}

void XTestDriver::type(const std::string& ascii) {
  for (char c : ascii) {
    const bool upper = c >= 'A' && c <= 'Z';
    // Latin-1 keysyms equal their character codes, so the cast suffices. 'B' becomes the key b
    // between Shift down and Shift up; Shift is held for A to Z only.
    key(static_cast<KeySym>(upper ? c - 'A' + 'a' : c), upper);
  }
}

PlainWindow::PlainWindow(const std::string& title, Rect rect, unsigned long rgb) {
  Display* d = x11_.get();
  XSetWindowAttributes attrs{};
  // The value is used as a raw pixel, so it is the wanted colour only on a visual laid out as
  // 0xRRGGBB.
  attrs.background_pixel = rgb;
  attrs.override_redirect = False;
  window_ = XCreateWindow(d, DefaultRootWindow(d), rect.x, rect.y, static_cast<unsigned>(rect.width),
                          static_cast<unsigned>(rect.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWBackPixel, &attrs);
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  XChangeProperty(d, window_, XInternAtom(d, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
  // Xlib reads format 32 data as an array of long, which has 8 bytes on 64-bit Linux; a pid_t
  // would be too short.
  long pid = getpid();
  XChangeProperty(d, window_, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  XSync(d, False);
}

PlainWindow::~PlainWindow() {
  XDestroyWindow(x11_.get(), window_);
  XSync(x11_.get(), False);
}

void PlainWindow::map() {
  // Raising puts the window above its siblings, so the order of map() calls decides which one
  // covers the other.
  XMapRaised(x11_.get(), window_);
  XSync(x11_.get(), False);
}

}  // namespace tesmora::platform::linux_backend::test
