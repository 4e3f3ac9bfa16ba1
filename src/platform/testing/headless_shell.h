#pragma once

#include <atomic>

// A shell without a display: windows are records of their state, the event
// loop is a queue of tasks on the thread that calls run(). Every request the
// core makes of it (window requests, events, the exit) becomes one record:
//   {"window":"main","request":"show"}
//   {"event":"recording_status_changed","payload":{…}}
//   {"request":"exit","code":0}
// which the listener receives as it happens and records() returns later.
// Page calls, window events and second starts are posted from any thread and
// delivered on the loop in order, after setup has run.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell.h"

namespace tesmora::platform::testing {

class HeadlessWindow;

class HeadlessShell final : public Shell {
 public:
  using Listener = std::function<void(const Json& record)>;

  explicit HeadlessShell(Listener listener = {});
  ~HeadlessShell() override;

  int run(const AppConfig& config, ShellHandlers& handlers) override;
  std::shared_ptr<Window> window(std::string_view label) override;
  Result<std::shared_ptr<Window>> create_window(const WindowConfig& config) override;
  std::optional<MonitorInfo> primary_monitor() override;
  Status emit(std::string_view event, const Json& payload) override;
  void run_on_main(std::function<void()> task) override;
  bool is_main_thread() const override;
  void request_exit(int code) override;
  // Recorded as {"request":"restart"}, then an exit with code 0; the driver
  // does not start itself again.
  void request_restart() override;
  bool restart_requested() const override { return false; }
  // Recorded as {"request":"page_look","theme":"light"|"dark"|"desktop",
  // "gave_up":<the failure window's text>}.
  void set_page_look(PageLook look) override;
  // The driver's input ended: exit once every task is done.
  void end_of_input(int code);
  bool finish_tasks_at_exit() const override { return finish_tasks_.load(); }

  void post_invocation(Invocation invocation);
  // Focus: the window takes the new focus state first. Close: a close the
  // handler does not refuse closes the window.
  void post_window_event(std::string label, WindowEventKind kind, bool focused = false);
  void post_second_instance(std::vector<std::string> args, std::string cwd);

  std::vector<Json> records() const;
  std::optional<int> exit_code() const;

  // Used by the windows.
  void record(Json entry);
  void forget_window(const std::string& label);

 private:
  void deliver_window_event(const std::string& label, WindowEventKind kind, bool focused);

  Listener listener_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::map<std::string, std::shared_ptr<HeadlessWindow>> windows_;
  std::vector<Json> records_;
  std::optional<int> exit_code_;
  std::thread::id main_thread_;
  ShellHandlers* handlers_ = nullptr;
  std::atomic<bool> finish_tasks_{false};
};

class HeadlessWindow final : public Window {
 public:
  HeadlessWindow(HeadlessShell& shell, const WindowConfig& config);

  std::string label() const override { return label_; }
  Status show() override;
  Status hide() override;
  Status unminimize() override;
  Status set_focus() override;
  Status destroy() override;
  Status set_always_on_top(bool on) override;
  Status set_position(int x, int y) override;
  Status set_size(int width, int height) override;
  Result<bool> is_focused() override;
  Result<bool> is_visible() override;
  Result<MonitorInfo> current_monitor() override;

  void set_focused(bool focused);
  // A test sets the state a window is in (minimised, hidden).
  void set_minimized(bool minimized);
  bool minimized() const;
  void mark_closed();

 private:
  Status request(Json entry);

  HeadlessShell& shell_;
  const std::string label_;
  mutable std::mutex mutex_;
  bool visible_;
  bool focused_;
  bool minimized_ = false;
  bool closed_ = false;
};

}  // namespace tesmora::platform::testing
