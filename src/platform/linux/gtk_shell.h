#pragma once

// The desktop shell on GTK 3 and WebKitGTK: windows by label, each a web view
// on the page scheme; the command bridge; events to the pages; the asset
// scheme; and a single instance through GApplication on the session bus
// (a second start hands its command line over and ends without a window).
//
// Started with "--automation" (as WebKitWebDriver starts it), the web views
// can be driven by WebDriver.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/asset_scheme.h"
#include "platform/dialogs.h"
#include "platform/link_opener.h"
#include "platform/linux/main_thread.h"
#include "platform/shell.h"

namespace tesmora::platform::linux_backend {

class ShellWindow;
class ServiceOperations;

struct GtkShellOptions {
  std::vector<std::string> args;       // the process's command line, program first
  std::shared_ptr<Dialogs> dialogs;    // default: GTK's file chooser
  std::shared_ptr<LinkOpener> opener;  // default: the system's handler
};

class GtkShell : public Shell {
 public:
  explicit GtkShell(GtkShellOptions options);
  ~GtkShell() override;
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  int run(const AppConfig& config, ShellHandlers& handlers) override;
  std::shared_ptr<Window> window(std::string_view label) override;
  Result<std::shared_ptr<Window>> create_window(const WindowConfig& config) override;
  std::optional<MonitorInfo> primary_monitor() override;
  Status emit(std::string_view event, const Json& payload) override;
  void run_on_main(std::function<void()> task) override;
  bool is_main_thread() const override;
  void request_exit(int code) override;
  void request_restart() override;
  bool restart_requested() const override { return restart_.load(); }
  void relaunch() override;
  void set_asset_roots(std::vector<std::filesystem::path> roots) override;
  void set_page_look(PageLook look) override;
  PageLook page_look() const;

  // For the parts of this backend.
  MainThread& main_thread() { return main_; }
  const AppConfig& config() const { return config_; }
  const platform::AssetRoots& asset_roots() const { return asset_roots_; }
  std::shared_ptr<ShellWindow> find_window(std::string_view label);
  std::vector<std::shared_ptr<ShellWindow>> windows();
  // Main thread: a page's call, a window's event, a window that is gone, a
  // link the page hands to the system.
  void handle_call(ShellWindow& from, std::string command, Json args, std::shared_ptr<Reply> reply);
  void deliver_window_event(ShellWindow& window, WindowEvent& event);
  void forget_window(const std::string& label);
  void open_link(const std::string& url);
  // A page that keeps dying: every window goes and the failure is shown;
  // `line` for standard error, `shown` in the page's language.
  void give_up_pages(const std::string& line, const std::string& shown);
  // The web view WebDriver drives: the window "main", else any.
  WebKitWebView* automation_view();

 private:
  Result<std::shared_ptr<Window>> create_window_on_main(const WindowConfig& config);
  void start_primary();
  void show_fatal_message(const std::string& line);
  void close_all_windows();
  void on_startup();
  int on_command_line(GApplicationCommandLine* command_line);
  void shut_down();

  static void startup_cb(GApplication*, gpointer self);
  static int command_line_cb(GApplication*, GApplicationCommandLine*, gpointer self);

  GtkShellOptions options_;
  std::filesystem::path program_;  // the program file, as named at start
  bool automation_ = false;
  AppConfig config_;
  mutable std::mutex look_mutex_;
  PageLook look_;
  ShellHandlers* handlers_ = nullptr;
  MainThread main_;
  GtkApplication* app_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  GdkPixbuf* icon_ = nullptr;
  std::atomic<bool> restart_{false};
  std::unique_ptr<ServiceOperations> services_;
  platform::AssetRoots asset_roots_;
  std::atomic<bool> started_{false};
  std::atomic<bool> quitting_{false};
  std::atomic<bool> fatal_shown_{false};
  std::optional<int> exit_code_;
  std::mutex exit_mutex_;
  std::mutex windows_mutex_;
  std::vector<std::shared_ptr<ShellWindow>> windows_;  // in creation order
};

}  // namespace tesmora::platform::linux_backend
