#include "platform/linux/gtk_shell.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/linux/command_bridge.h"
#include "platform/linux/gio_link_opener.h"
#include "platform/linux/gtk_file_dialogs.h"
#include "platform/linux/monitors.h"
#include "platform/linux/proc_program_location.h"
#include "platform/linux/service_operations.h"
#include "platform/linux/shell_window.h"
#include "platform/linux/web_context.h"
#include "platform/linux/window_icon.h"

namespace tesmora::platform::linux_backend {

namespace {

// Processes that are children of this one before it has started any: after
// a restart in place (exec), the web processes of the program that was here
// before. They end once their connection is gone; GLib waits for each, so
// none is left as a zombie under the new program.
void reap_inherited_children() {
  const std::string self = std::to_string(::getpid());
  std::ifstream children("/proc/" + self + "/task/" + self + "/children");
  pid_t child = 0;
  while (children >> child) {
    g_child_watch_add(
        child, [](GPid pid, gint, gpointer) { g_spawn_close_pid(pid); }, nullptr);
  }
}

}  // namespace

GtkShell::GtkShell(GtkShellOptions options) : options_(std::move(options)) {
  program_ = running_program_file();
  automation_ = std::find(options_.args.begin(), options_.args.end(), "--automation") != options_.args.end();
  if (!options_.opener) options_.opener = std::make_shared<GioLinkOpener>();
  if (!options_.dialogs) {
    options_.dialogs = std::make_shared<GtkFileDialogs>([this](const std::string& label) -> GtkWindow* {
      auto window = find_window(label);
      return window && window->alive() ? window->gtk_window() : nullptr;
    });
  }
}

GtkShell::~GtkShell() = default;

int GtkShell::run(const AppConfig& config, ShellHandlers& handlers) {
  config_ = config;
  {
    std::lock_guard lock(look_mutex_);
    look_ = config.look;
  }
  handlers_ = &handlers;
  main_.adopt();
  reap_inherited_children();

  if (!g_application_id_is_valid(config_.identifier.c_str())) {
    std::fprintf(stderr, "Failed to start the single-instance service: invalid identifier %s\n",
                 config_.identifier.c_str());
    return 101;
  }
  app_ = gtk_application_new(config_.identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  g_signal_connect(app_, "startup", G_CALLBACK(startup_cb), this);
  g_signal_connect(app_, "command-line", G_CALLBACK(command_line_cb), this);

  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(app_), nullptr, &error)) {
    std::fprintf(stderr, "Failed to start the single-instance service: %s\n", error->message);
    g_error_free(error);
    g_object_unref(app_);
    app_ = nullptr;
    return 101;
  }

  std::vector<char*> argv;
  for (auto& arg : options_.args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // In a second start this hands the command line to the running instance
  // and returns at once; in the first it runs the event loop.
  int status = g_application_run(G_APPLICATION(app_), static_cast<int>(argv.size()) - 1, argv.data());
  shut_down();
  std::lock_guard lock(exit_mutex_);
  return exit_code_.value_or(status);
}

void GtkShell::shut_down() {
  main_.set_running(false);
  close_all_windows();
  // Run what is still queued, so no waiting caller and no reply is left behind.
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  services_.reset();
  if (icon_) g_object_unref(icon_);
  icon_ = nullptr;
  if (context_) g_object_unref(context_);
  context_ = nullptr;
  if (app_) g_object_unref(app_);
  app_ = nullptr;
}

void GtkShell::startup_cb(GApplication*, gpointer self) { static_cast<GtkShell*>(self)->on_startup(); }

int GtkShell::command_line_cb(GApplication*, GApplicationCommandLine* command_line, gpointer self) {
  return static_cast<GtkShell*>(self)->on_command_line(command_line);
}

void GtkShell::on_startup() {
  // Runs in the first instance only, with GTK initialised: the application
  // lives until an exit request, not until its last window closes.
  g_application_hold(G_APPLICATION(app_));
  context_ = create_web_context(*this, config_.identifier, automation_);
  icon_ = load_window_icon(config_.page_files);
  services_ = std::make_unique<ServiceOperations>(*this, options_.dialogs, options_.opener);
}

int GtkShell::on_command_line(GApplicationCommandLine* command_line) {
  if (!g_application_command_line_get_is_remote(command_line)) {
    start_primary();
    return 0;
  }
  int argc = 0;
  gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
  std::vector<std::string> args(argv, argv + argc);
  g_strfreev(argv);
  const gchar* cwd = g_application_command_line_get_cwd(command_line);
  handlers_->on_second_instance(args, cwd ? cwd : "");
  return 0;
}

void GtkShell::start_primary() {
  if (started_.exchange(true)) return;
  main_.set_running(true);
  for (const auto& window : config_.windows) {
    auto created = create_window_on_main(window);
    if (!created)
      std::fprintf(stderr, "Failed to create window %s: %s\n", window.label.c_str(), created.error().c_str());
  }
  if (auto setup = handlers_->setup(*this); !setup) {
    const std::string line = "Failed to setup app: " + setup.error();
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    // The page is never served: its windows go before the loop runs again.
    close_all_windows();
    std::string shown = page_look().texts.setup_failed;
    if (auto at = shown.find("{error}"); at != std::string::npos) shown.replace(at, 7, setup.error());
    show_fatal_message(shown);
  }
}

void GtkShell::close_all_windows() {
  for (auto& window : windows()) {
    if (window->alive()) gtk_widget_destroy(GTK_WIDGET(window->gtk_window()));
  }
}

void GtkShell::give_up_pages(const std::string& line, const std::string& shown) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  // Not from inside the view's own signal: the windows go on the next turn.
  MainThread::post([this, shown] {
    if (fatal_shown_.exchange(true)) return;
    close_all_windows();
    show_fatal_message(shown);
  });
}

// A user who started the program from the desktop sees no standard error:
// the failure is shown in a message window, and the program ends when it is
// closed.
void GtkShell::show_fatal_message(const std::string& line) {
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s", line.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), page_look().texts.close.c_str(), GTK_RESPONSE_CLOSE);
  gtk_window_set_title(GTK_WINDOW(dialog), "Tesmora");
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  if (icon_) gtk_window_set_icon(GTK_WINDOW(dialog), icon_);
  g_signal_connect(dialog, "response",
                   G_CALLBACK(+[](GtkDialog* d, gint, gpointer) { gtk_widget_destroy(GTK_WIDGET(d)); }), nullptr);
  g_signal_connect(dialog, "destroy",
                   G_CALLBACK(+[](GtkWidget*, gpointer self) { static_cast<GtkShell*>(self)->request_exit(101); }),
                   this);
  gtk_widget_show(dialog);
}

std::shared_ptr<Window> GtkShell::window(std::string_view label) { return find_window(label); }

std::shared_ptr<ShellWindow> GtkShell::find_window(std::string_view label) {
  std::lock_guard lock(windows_mutex_);
  for (auto& window : windows_) {
    if (window->label() == label) return window;
  }
  return nullptr;
}

std::vector<std::shared_ptr<ShellWindow>> GtkShell::windows() {
  std::lock_guard lock(windows_mutex_);
  return windows_;
}

Result<std::shared_ptr<Window>> GtkShell::create_window(const WindowConfig& config) {
  return main_.call<Result<std::shared_ptr<Window>>>([&] { return create_window_on_main(config); },
                                                     err("The shell is not running"));
}

Result<std::shared_ptr<Window>> GtkShell::create_window_on_main(const WindowConfig& config) {
  if (!context_) return err("The shell is not running");
  if (config.label.empty()) return err("A window needs a label");
  if (find_window(config.label)) return err(fmt::format("A window with the label {} already exists", config.label));
  auto window = std::make_shared<ShellWindow>(*this, config);
  WebKitWebView* related = nullptr;
  {
    std::lock_guard lock(windows_mutex_);
    for (const auto& open : windows_) {
      if (open->alive() && open->web_view()) {
        related = open->web_view();
        break;
      }
    }
  }
  window->build(context_, automation_, icon_, related);
  gtk_application_add_window(app_, window->gtk_window());
  std::lock_guard lock(windows_mutex_);
  windows_.push_back(window);
  return std::shared_ptr<Window>(window);
}

void GtkShell::forget_window(const std::string& label) {
  std::lock_guard lock(windows_mutex_);
  std::erase_if(windows_, [&](const auto& window) { return window->label() == label; });
}

std::optional<MonitorInfo> GtkShell::primary_monitor() {
  return main_.call<std::optional<MonitorInfo>>([] { return primary_monitor_info(); }, std::nullopt);
}

Status GtkShell::emit(std::string_view event, const Json& payload) {
  if (!is_valid_event_name(event)) return err(fmt::format("Invalid event name: {}", event));
  std::string name(event);
  std::string script = event_script(event, payload);
  MainThread::post([this, name = std::move(name), script = std::move(script)] {
    for (auto& window : windows()) {
      if (window->alive() && window->listens_to(name)) window->run_bridge_script(script);
    }
  });
  return {};
}

void GtkShell::run_on_main(std::function<void()> task) { MainThread::post(std::move(task)); }

bool GtkShell::is_main_thread() const { return main_.is_current(); }

// The same executable with the same arguments, in place of this process;
// its descriptors are close-on-exec, so the single-instance name goes with
// it.
void GtkShell::relaunch() {
  std::vector<char*> argv;
  for (auto& arg : options_.args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The file under the name the program started from: after an update that
  // is the new version, while /proc/self/exe still names the old one.
  ::execv(program_.empty() ? "/proc/self/exe" : program_.c_str(), argv.data());
  std::fprintf(stderr, "Failed to restart: %s\n", std::strerror(errno));
}

void GtkShell::request_restart() {
  restart_ = true;
  request_exit(0);
}

void GtkShell::request_exit(int code) {
  {
    std::lock_guard lock(exit_mutex_);
    if (!exit_code_) exit_code_ = code;
  }
  if (!started_.load()) {
    // No event loop to hand the request to: end now.
    std::exit(code);
  }
  if (quitting_.exchange(true)) return;
  MainThread::post([this] {
    // Each page stores what is being typed into it before the loop ends.
    std::vector<std::shared_ptr<ShellWindow>> open;
    for (auto& window : windows()) {
      if (window->alive()) open.push_back(window);
    }
    auto quit = [this] {
      if (app_) g_application_quit(G_APPLICATION(app_));
    };
    if (open.empty()) return quit();
    auto left = std::make_shared<size_t>(open.size());
    for (auto& window : open) {
      window->save_typed_texts([left, quit] {
        if (--*left == 0) quit();
      });
    }
  });
}

void GtkShell::set_asset_roots(std::vector<std::filesystem::path> roots) { asset_roots_.set(std::move(roots)); }

void GtkShell::set_page_look(PageLook look) {
  {
    std::lock_guard lock(look_mutex_);
    look_ = std::move(look);
  }
  MainThread::post([this] {
    for (auto& window : windows()) {
      if (window->alive()) window->show_start_colour();
    }
  });
}

PageLook GtkShell::page_look() const {
  std::lock_guard lock(look_mutex_);
  return look_;
}

void GtkShell::handle_call(ShellWindow& from, std::string command, Json args, std::shared_ptr<Reply> reply) {
  bool own_page = from.shows_own_page();
  const PagePolicy& policy = config_.policy;
  Status allowed = policy.authorize_call ? policy.authorize_call(command, from.label(), own_page)
                                         : Status(err(fmt::format("Command {} not allowed by ACL", command)));
  if (!allowed) {
    reply->reject(allowed.error());
    return;
  }
  if (policy.shell_serves && policy.shell_serves(command)) {
    services_->run(from, command, args, std::move(reply));
    return;
  }
  if (!own_page) {
    reply->reject(fmt::format("Command {} not allowed from this page", command));
    return;
  }
  handlers_->dispatch_command(Invocation{std::move(command), std::move(args), from.label(), std::move(reply)});
}

void GtkShell::deliver_window_event(ShellWindow& window, WindowEvent& event) {
  if (handlers_) handlers_->on_window_event(window, event);
}

void GtkShell::open_link(const std::string& url) {
  if (!config_.policy.check_link || !config_.policy.check_link(url, std::nullopt)) return;
  if (auto opened = options_.opener->open_url(url); !opened) {
    std::fprintf(stderr, "Opening a link: %s\n", opened.error().c_str());
  }
}

WebKitWebView* GtkShell::automation_view() {
  auto main = find_window("main");
  if (main && main->alive()) return main->web_view();
  for (auto& window : windows()) {
    if (window->alive()) return window->web_view();
  }
  return nullptr;
}

}  // namespace tesmora::platform::linux_backend
