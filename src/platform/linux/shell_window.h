#pragma once

// One window of the GTK shell: a GTK toplevel holding a WebKit web view that
// shows a page of the page scheme. Its Window methods may be called from any
// thread; they run on the main thread.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/shell.h"

namespace tesmora::platform::linux_backend {

class GtkShell;

// The colour a window shows before its page draws: the page's background in
// the theme the page will draw in.
Rgb start_colour(const PageLook& look);

struct TypedTextsSave;

class ShellWindow : public Window, public std::enable_shared_from_this<ShellWindow> {
 public:
  ShellWindow(GtkShell& shell, WindowConfig config);
  ~ShellWindow() override;

  // Main thread: creates the toplevel and its web view and loads the page.
  // `related`: the view of an open window whose web process this one shares,
  // or null.
  void build(WebKitWebContext* context, bool automation, GdkPixbuf* icon, WebKitWebView* related);

  std::string label() const override { return config_.label; }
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

  // Main thread only from here on.
  bool alive() const { return alive_.load(); }
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }
  Status start_dragging();
  // Whether the main frame shows a page of our own scheme.
  bool shows_own_page() const;

  // The events the page listens to, by listener id.
  void add_listener(const std::string& event, long long id) { listeners_[event].insert(id); }
  void remove_listener(const std::string& event, long long id);
  bool listens_to(const std::string& event) const;
  // Runs a script in the bridge's own script world of the main frame.
  void run_bridge_script(const std::string& script);
  // Shows the colour of the page's theme until the page draws.
  void show_start_colour();
  // Asks the page to store what is being typed into its open fields (a
  // close or the program's end must not drop it); `done` runs once, when the
  // page has answered, failed, or not answered within a limit.
  void save_typed_texts(std::function<void()> done);

 private:
  Status on_main(std::function<Status()> fn);
  void connect_signals();
  bool on_close_request();
  // A close that goes ahead: hidden at once, destroyed once the page has
  // stored what is being typed.
  void close_after_saving();
  void on_destroyed();
  void on_active_changed();
  void on_load_committed();
  void on_web_process_terminated(WebKitWebProcessTerminationReason reason);
  void on_script_message(JSCValue* value, WebKitScriptMessageReply* reply);

  static gboolean delete_event_cb(GtkWidget*, GdkEvent*, gpointer self);
  static void destroy_cb(GtkWidget*, gpointer self);
  static void web_view_close_cb(WebKitWebView*, gpointer self);
  static void active_cb(GObject*, GParamSpec*, gpointer self);
  static void load_changed_cb(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static void web_process_terminated_cb(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static gboolean script_message_cb(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer self);

  GtkShell& shell_;
  WindowConfig config_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  GtkCssProvider* css_ = nullptr;
  std::atomic<bool> alive_{false};
  std::atomic<bool> focused_{false};
  std::map<std::string, std::set<long long>> listeners_;
  // When the page's web process last ended.
  std::optional<std::chrono::steady_clock::time_point> page_ended_at_;
  // The page's store of its typed texts while one is asked for: a close and
  // the program's end wait for the same one.
  std::weak_ptr<TypedTextsSave> typed_texts_save_;
};

}  // namespace tesmora::platform::linux_backend
