/*
 * Runs the application core without a display, turning what it asks for into JSON records. run()
 * creates the configured windows, calls setup, then executes queued tasks one at a time until an
 * exit code is set. Posted input becomes tasks on that queue, so the handlers receive it on the
 * loop's thread. Windows keep their own state under their own mutex and report through the shell,
 * which therefore has to outlive them. No lock is held while a handler, task or listener runs, so
 * these can call back into the shell.
 */
#include "platform/testing/headless_shell.h"

#include <cstdio>

namespace tesmora::platform::testing {

HeadlessShell::HeadlessShell(Listener listener) : listener_(std::move(listener)) {}

HeadlessShell::~HeadlessShell() = default;

int HeadlessShell::run(const AppConfig& config, ShellHandlers& handlers) {
  {
    // Set before anything else runs, so is_main_thread() already answers true during setup on this
    // thread. Before run() it is false for every running thread, as a default thread id matches
    // none.
    std::lock_guard lock(mutex_);
    main_thread_ = std::this_thread::get_id();
    handlers_ = &handlers;
  }
  // The windows exist before setup, which can look them up by label. A duplicate label is ignored
  // here, and the first window with it stays.
  for (const auto& window : config.windows) (void)create_window(window);

  Status setup = handlers.setup(*this);
  if (!setup.ok()) {
    std::fprintf(stderr, "Failed to setup app: %s\n", setup.error().c_str());
    std::fflush(stderr);
    // The loop is never entered on this path, so tasks queued during setup do not run, and 101 is
    // returned without being stored as the exit code.
    return 101;
  }
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return exit_code_ || !queue_.empty(); });
      // The exit code is tested before the queue, so once it is set no further queued task starts;
      // a task already running completes first.
      if (exit_code_) return *exit_code_;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs unlocked because a task may queue more work or request the exit, both of which take
    // mutex_.
    task();
  }
}

std::shared_ptr<Window> HeadlessShell::window(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(std::string(label));
  return it == windows_.end() ? nullptr : it->second;
}

Result<std::shared_ptr<Window>> HeadlessShell::create_window(const WindowConfig& config) {
  auto window = std::make_shared<HeadlessWindow>(*this, config);
  {
    std::lock_guard lock(mutex_);
    // The window object is built before this check, but building it records nothing, so a refused
    // duplicate leaves neither a record nor a map entry.
    if (windows_.count(config.label)) return err("a window with the label `" + config.label + "` already exists");
    windows_[config.label] = window;
  }
  // Recorded after the lock ends, because record() locks mutex_ again.
  record({{"window", config.label}, {"request", "create"}});
  return std::shared_ptr<Window>(window);
}

std::optional<MonitorInfo> HeadlessShell::primary_monitor() { return MonitorInfo{"headless", 0, 0, 1920, 1080, 1.0}; }

Status HeadlessShell::emit(std::string_view event, const Json& payload) {
  record({{"event", event}, {"payload", payload}});
  return {};
}

void HeadlessShell::run_on_main(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_all();
}

bool HeadlessShell::is_main_thread() const {
  std::lock_guard lock(mutex_);
  return std::this_thread::get_id() == main_thread_;
}

void HeadlessShell::request_exit(int code) {
  record({{"request", "exit"}, {"code", code}});
  {
    std::lock_guard lock(mutex_);
    // The first code wins: request_exit(3) followed by request_exit(0) makes run() return 3,
    // though both requests are recorded.
    if (!exit_code_) exit_code_ = code;
  }
  wake_.notify_all();
}

void HeadlessShell::end_of_input(int code) {
  // Set before the exit is requested, so whoever sees the exit code also sees that tasks are to be
  // finished.
  finish_tasks_ = true;
  request_exit(code);
}

void HeadlessShell::request_restart() {
  record({{"request", "restart"}});
  request_exit(0);
}

void HeadlessShell::set_page_look(PageLook look) {
  const char* theme = look.theme == PageTheme::Light ? "light" : look.theme == PageTheme::Dark ? "dark" : "desktop";
  record({{"request", "page_look"}, {"theme", theme}, {"gave_up", look.texts.pages_gave_up}});
}

void HeadlessShell::post_invocation(Invocation invocation) {
  // handlers_ is read when the task runs, not when it is posted, so input can be posted before
  // run() has set it.
  run_on_main(
      [this, invocation = std::move(invocation)]() mutable { handlers_->dispatch_command(std::move(invocation)); });
}

void HeadlessShell::post_window_event(std::string label, WindowEventKind kind, bool focused) {
  run_on_main([this, label = std::move(label), kind, focused] { deliver_window_event(label, kind, focused); });
}

void HeadlessShell::post_second_instance(std::vector<std::string> args, std::string cwd) {
  run_on_main([this, args = std::move(args), cwd = std::move(cwd)] { handlers_->on_second_instance(args, cwd); });
}

void HeadlessShell::deliver_window_event(const std::string& label, WindowEventKind kind, bool focused) {
  std::shared_ptr<HeadlessWindow> target;
  {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    // The label is looked up at delivery, so an event for a window that closed while the event was
    // queued is dropped.
    if (it == windows_.end()) return;
    // This shared ownership keeps the window alive even if the handler destroys it and removes it
    // from the map.
    target = it->second;
  }
  WindowEvent event;
  event.kind = kind;
  event.focused = focused;
  if (kind == WindowEventKind::Focus) target->set_focused(focused);
  handlers_->on_window_event(*target, event);
  // The handler answers through close_prevented. An accepted close marks the window and drops it
  // from the map without adding a "destroy" record.
  if (kind == WindowEventKind::CloseRequested && !event.close_prevented) {
    target->mark_closed();
    forget_window(label);
  }
}

std::vector<Json> HeadlessShell::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

std::optional<int> HeadlessShell::exit_code() const {
  std::lock_guard lock(mutex_);
  return exit_code_;
}

void HeadlessShell::record(Json entry) {
  Listener listener;
  {
    std::lock_guard lock(mutex_);
    records_.push_back(entry);
    // The listener is copied so it can be called after unlocking; it may then read records(),
    // which already include this entry.
    listener = listener_;
  }
  if (listener) listener(entry);
}

void HeadlessShell::forget_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  windows_.erase(label);
}

// A window that starts hidden starts unfocused, even when its configuration asks for focus.
HeadlessWindow::HeadlessWindow(HeadlessShell& shell, const WindowConfig& config)
    : shell_(shell), label_(config.label), visible_(config.visible), focused_(config.visible && config.focus) {}

// Common path of the window operations: a closed window refuses and records nothing, otherwise the
// label is merged with the entry. For "main", {"request":"show"} becomes
// {"window":"main","request":"show"}. The window's lock is released before the shell is called, so
// a listener can query this window.
Status HeadlessWindow::request(Json entry) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return err("window `" + label_ + "` is closed");
  }
  Json record = {{"window", label_}};
  record.update(entry);
  shell_.record(std::move(record));
  return {};
}

Status HeadlessWindow::show() {
  // TRY returns early if the window is closed, leaving its state unchanged. The record goes out
  // before the state changes, so a listener asking is_visible() at that moment gets the old value.
  TRY(request({{"request", "show"}}));
  std::lock_guard lock(mutex_);
  visible_ = true;
  return {};
}

Status HeadlessWindow::hide() {
  TRY(request({{"request", "hide"}}));
  std::lock_guard lock(mutex_);
  visible_ = false;
  // Hiding also takes the focus away, and show() does not give it back.
  focused_ = false;
  return {};
}

Status HeadlessWindow::unminimize() {
  TRY(request({{"request", "unminimize"}}));
  std::lock_guard lock(mutex_);
  minimized_ = false;
  return {};
}

Status HeadlessWindow::set_focus() {
  TRY(request({{"request", "set_focus"}}));
  std::lock_guard lock(mutex_);
  focused_ = true;
  return {};
}

Status HeadlessWindow::destroy() {
  TRY(request({{"request", "destroy"}}));
  // Closing first makes later requests through pointers still held fail, including a second
  // destroy(); forgetting the label then frees it for a new window.
  mark_closed();
  shell_.forget_window(label_);
  return {};
}

Status HeadlessWindow::set_always_on_top(bool on) { return request({{"request", "set_always_on_top"}, {"on", on}}); }

Status HeadlessWindow::set_position(int x, int y) { return request({{"request", "set_position"}, {"x", x}, {"y", y}}); }

Status HeadlessWindow::set_size(int width, int height) {
  return request({{"request", "set_size"}, {"width", width}, {"height", height}});
}

Result<bool> HeadlessWindow::is_focused() {
  std::lock_guard lock(mutex_);
  if (closed_) return err("window `" + label_ + "` is closed");
  return focused_;
}

Result<bool> HeadlessWindow::is_visible() {
  std::lock_guard lock(mutex_);
  if (closed_) return err("window `" + label_ + "` is closed");
  return visible_;
}

Result<MonitorInfo> HeadlessWindow::current_monitor() { return *shell_.primary_monitor(); }

void HeadlessWindow::set_focused(bool focused) {
  std::lock_guard lock(mutex_);
  focused_ = focused;
}

void HeadlessWindow::set_minimized(bool minimized) {
  std::lock_guard lock(mutex_);
  minimized_ = minimized;
}

bool HeadlessWindow::minimized() const {
  std::lock_guard lock(mutex_);
  return minimized_;
}

void HeadlessWindow::mark_closed() {
  std::lock_guard lock(mutex_);
  closed_ = true;
}

}  // namespace tesmora::platform::testing
