#pragma once

// The desktop application shell as the core sees it: windows by label, the
// command bridge from the page, events to the page, and the event loop.
// Linux backend: GTK 3 + WebKitGTK (platform/linux/); double: the headless
// shell (platform/testing/), which records every window request.
//
// Threads: run() owns the main thread. emit(), run_on_main() and
// request_exit() may be called from any thread; every Window request made off
// the main thread is carried out on it (the caller waits for the answer).
// While ShellHandlers::setup() holds the main thread, only emit(),
// run_on_main(), request_exit(), window() and Window::is_focused() answer
// without it; other requests from workers wait until setup has returned.
//
// The page's half of the bridge is a global object the shell injects into
// the main frame of every page of its own scheme (tesmora://localhost/):
//   window.__TESMORA__.invoke(cmd, args = {}, options?) -> Promise
//       resolves with the command's JSON value; rejects with the core's error
//       text (a string). Rejects with an Error whose message is
//       "ipc_connection_lost" only when the call provably never reached the
//       core, so that retrying it is safe. args must be a JSON object;
//       options is accepted and ignored.
//   window.__TESMORA__.listen(event, handler) -> Promise<number>
//       handler({event, id, payload}) for every event of that name sent to
//       this window; the number is the listener's id.
//   window.__TESMORA__.unlisten(event, id) -> Promise
//   window.__TESMORA__.convertFileSrc(path) -> asset URL of a local file:
//       "asset://localhost/" + encodeURIComponent(path)
//   window.__TESMORA__.windowLabel -> the label of the page's own window
// Service operations of the shell itself use invoke() with names of the form
// "plugin:<plugin>|<operation>" and are checked against the window's grants
// (app/page_permissions.h); their arguments and answers (a left-out label
// means the caller's own window):
//   plugin:window|get_all_windows {} -> [label, ...]
//   plugin:window|show / hide / start_dragging {label?} -> null
//   plugin:window|set_always_on_top {label?, value: bool} -> null
//   plugin:window|set_position {label?, x, y} (logical pixels) -> null
//   plugin:window|primary_monitor {} -> null | {name, x, y, width, height,
//       scaleFactor} (physical pixels)
//   plugin:event|listen {event, handler: id} -> id;  plugin:event|unlisten
//       {event, eventId: id} -> null
//   plugin:app|version {} -> "1.0.0";  plugin:app|name {} -> "Tesmora"
//   plugin:dialog|open {options: {title?, defaultPath?, filters?: [{name,
//       extensions}], multiple?, directory?}} -> null | path | [path, ...]
//   plugin:dialog|save {options: {title?, defaultPath?, filters?}} -> null | path
//   plugin:opener|open_url {url, with?} -> null
//   plugin:updater|check, plugin:updater|download_and_install: passed on to
//       the core after the check (commands/updater.h)
// The page's files come from the page scheme, local files from the asset
// scheme "asset://localhost/<encoded path>", limited to the folders set with
// Shell::set_asset_roots().

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/embedded.h"
#include "util/result.h"

namespace tesmora::platform {

using Json = nlohmann::ordered_json;

struct MonitorInfo {
  std::string name;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  double scale_factor = 1.0;
};

struct WindowConfig {
  std::string label;
  std::string title;
  std::string url = "index.html";  // a path of the page scheme
  int width = 800;
  int height = 600;
  std::optional<int> x;
  std::optional<int> y;
  std::optional<int> min_width;
  std::optional<int> min_height;
  bool maximized = false;
  bool resizable = true;
  bool decorations = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool visible = true;
  bool focus = true;
  bool center = false;
  bool transparent = false;
  bool devtools = false;
  bool zoom_hotkeys = false;
};

// The theme the page will draw in, so that its window shows the page's
// colour from its first frame: light, dark, or whichever the desktop prefers.
enum class PageTheme { Light, Dark, FollowDesktop };

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The texts the shell itself shows, in the page's language.
struct ShellTexts {
  // The failure window after the page stopped twice; "{reason}" stands for
  // one of the three reasons below.
  std::string pages_gave_up =
      "Tesmora's window stopped twice within a minute ({reason}). Your guides are saved; "
      "start Tesmora again.";
  std::string reason_crashed = "its web process crashed";
  std::string reason_out_of_memory = "its web process ran out of memory";
  std::string reason_ended = "its web process was ended";
  // The failure window of a start-up that failed; "{error}" stands for the
  // core's own (English) error.
  std::string setup_failed = "Failed to setup app: {error}";
  std::string close = "_Close";
  // File dialogs: the buttons, and the titles when the page gives none.
  std::string open = "_Open";
  std::string save = "_Save";
  std::string cancel = "_Cancel";
  std::string open_file_title = "Open File";
  std::string select_folder_title = "Select Folder";
  std::string save_file_title = "Save File";
};

struct PageLook {
  PageTheme theme = PageTheme::FollowDesktop;
  // The page's background in each theme.
  Rgb light{255, 255, 255};
  Rgb dark{3, 24, 40};
  ShellTexts texts;
};

// The built-in shell configuration: product, identifier and the windows that
// exist from the start.
// What the app allows its pages, asked by the shell before it runs a page's
// call or hands a link to the system. Unset members allow nothing.
struct PagePolicy {
  // Whether `command` may run when the window `window_label` calls it,
  // `own_page` telling whether that window shows the app's own page; the
  // refusal is the call's answer.
  std::function<Status(std::string_view command, std::string_view window_label, bool own_page)> authorize_call;
  // Whether the shell itself serves `command` (a service operation the
  // app's own commands do not take over).
  std::function<bool(std::string_view command)> shell_serves;
  // Whether `url` may be opened, with the program `with` or the system's.
  std::function<Status(std::string_view url, const std::optional<std::string>& with)> check_link;
};

// The answer to a call of a command that nobody serves.
std::string command_not_found_text(std::string_view command);

struct AppConfig {
  std::string product_name = "Tesmora";
  std::string identifier = "com.tesmora.desktop";
  std::string version;
  std::vector<WindowConfig> windows;
  // The page's files, served by the page scheme (keys "/index.html", ...).
  std::span<const EmbeddedFile> page_files;
  PagePolicy policy;
  // The page's look as far as the settings tell it at start.
  PageLook look;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual std::string label() const = 0;
  virtual Status show() = 0;
  virtual Status hide() = 0;
  virtual Status unminimize() = 0;
  virtual Status set_focus() = 0;
  virtual Status destroy() = 0;
  virtual Status set_always_on_top(bool on) = 0;
  virtual Status set_position(int x, int y) = 0;
  virtual Status set_size(int width, int height) = 0;
  virtual Result<bool> is_focused() = 0;
  virtual Result<bool> is_visible() = 0;
  virtual Result<MonitorInfo> current_monitor() = 0;
};

enum class WindowEventKind { CloseRequested, Focus, Other };

struct WindowEvent {
  WindowEventKind kind = WindowEventKind::Other;
  bool focused = false;  // Focus: true when the window gained the focus
  bool close_prevented = false;
  void prevent_close() { close_prevented = true; }
};

// The answer to one page call. Exactly one of resolve/reject takes effect;
// later calls are ignored. Safe from any thread.
class Reply {
 public:
  virtual ~Reply() = default;
  virtual void resolve(Json value) = 0;
  // An answer already written as JSON text (valid UTF-8), so that it is not
  // written twice; by default read back into a value.
  virtual void resolve_text(std::string text) { resolve(Json::parse(text)); }
  virtual void reject(std::string message) = 0;
};

struct Invocation {
  std::string command;
  Json args = Json::object();
  std::string window_label;
  std::shared_ptr<Reply> reply;
};

class Shell;

// The core's side: the handlers the shell calls, all on the main thread.
class ShellHandlers {
 public:
  virtual ~ShellHandlers() = default;
  // Once, after the configured windows exist and before any command.
  virtual Status setup(Shell& shell) = 0;
  virtual void on_window_event(Window& window, WindowEvent& event) = 0;
  virtual void dispatch_command(Invocation invocation) = 0;
  virtual void on_second_instance(const std::vector<std::string>& args, const std::string& cwd) = 0;
};

class Shell {
 public:
  virtual ~Shell() = default;

  // Runs the event loop on the calling (main) thread until an exit request;
  // returns the exit code. A failed setup writes "Failed to setup app: " and
  // the error to standard error and returns 101.
  virtual int run(const AppConfig& config, ShellHandlers& handlers) = 0;

  virtual std::shared_ptr<Window> window(std::string_view label) = 0;
  virtual Result<std::shared_ptr<Window>> create_window(const WindowConfig& config) = 0;
  virtual std::optional<MonitorInfo> primary_monitor() = 0;

  // Sends an event with a JSON payload to every window.
  virtual Status emit(std::string_view event, const Json& payload) = 0;
  virtual void run_on_main(std::function<void()> task) = 0;
  virtual bool is_main_thread() const = 0;
  virtual void request_exit(int code) = 0;
  // Asks for the program to be started again once the event loop has ended
  // (after a restore); returns at once.
  virtual void request_restart() = 0;
  // Whether a restart was asked for; read after run() returns.
  virtual bool restart_requested() const = 0;
  // Whether the end of the event loop waits for every task, queued ones
  // too (a driver whose input ended), instead of only a short grace.
  virtual bool finish_tasks_at_exit() const { return false; }
  // Starts the program anew in place of this process; returns only when
  // that fails (or where a shell cannot, as the test shells).
  virtual void relaunch() {}

  // The folders whose files the page may load through the asset scheme
  // (storage, team-library and branding folders); none until set. Any thread.
  virtual void set_asset_roots(std::vector<std::filesystem::path> roots) { (void)roots; }

  // The page's theme or language changed: the windows' start colour (shown
  // again when a page has to be loaded anew) and the shell's own texts
  // follow. Any thread.
  virtual void set_page_look(PageLook look) { (void)look; }
};

}  // namespace tesmora::platform
