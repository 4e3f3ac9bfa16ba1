#include "platform/linux/shell_window.h"

#include <fmt/format.h>

#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "platform/linux/command_bridge.h"
#include "platform/linux/gtk_shell.h"
#include "platform/linux/monitors.h"
#include "platform/linux/navigation_policy.h"
#include "platform/page_scheme.h"

#include "platform/linux/server_time.h"

namespace tesmora::platform::linux_backend {
namespace {

Error window_gone(const std::string& label) { return err(fmt::format("Window not found: {}", label)); }

// A second death of the page within this time gives up.
constexpr std::chrono::seconds kPageRestartWindow{60};

std::string page_url(const std::string& path, std::string_view query = {}) {
  std::string_view rest = path;
  while (rest.starts_with('/')) rest.remove_prefix(1);
  if (query.empty()) return fmt::format("{}/{}", platform::kPageOrigin, rest);
  return fmt::format("{}/{}{}{}", platform::kPageOrigin, rest, rest.find('?') == std::string_view::npos ? '?' : '&',
                     query);
}

GdkRGBA to_gdk(Rgb colour) { return GdkRGBA{colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, 1}; }

// Whether the desktop asks for dark windows, as the web view decides its
// colour-scheme preference: the toolkit's dark-theme setting, or a theme
// (named in the settings or forced through GTK_THEME) of the dark variant.
bool desktop_prefers_dark() {
  gboolean prefer_dark = FALSE;
  gchar* theme = nullptr;
  if (GtkSettings* settings = gtk_settings_get_default()) {
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme, nullptr);
  }
  const bool dark_theme = theme && (g_str_has_suffix(theme, "-dark") || g_str_has_suffix(theme, ":dark"));
  g_free(theme);
  const char* forced = g_getenv("GTK_THEME");
  return prefer_dark || dark_theme || (forced && g_str_has_suffix(forced, ":dark"));
}

}  // namespace

Rgb start_colour(const PageLook& look) {
  switch (look.theme) {
    case PageTheme::Light: return look.light;
    case PageTheme::Dark: return look.dark;
    case PageTheme::FollowDesktop: break;
  }
  return desktop_prefers_dark() ? look.dark : look.light;
}

namespace {

// Until the page draws, the window shows the page's own background, not the
// toolkit's grey: GTK paints the toplevel in it, and the X window's own
// background (what the server shows before GTK's first frame) is the same.
void paint_start_colour(GtkWidget* window, GtkCssProvider* css, Rgb colour) {
  const std::string rule =
      fmt::format("window.tesmora-start {{ background-color: rgb({}, {}, {}); }}", colour.r, colour.g, colour.b);
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  GtkStyleContext* style = gtk_widget_get_style_context(window);
  gtk_style_context_add_class(style, "tesmora-start");
  if (GdkWindow* own = gtk_widget_get_window(window)) {
    const GdkRGBA background = to_gdk(colour);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_set_background_rgba(own, &background);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
}

}  // namespace

ShellWindow::ShellWindow(GtkShell& shell, WindowConfig config) : shell_(shell), config_(std::move(config)) {}

ShellWindow::~ShellWindow() {
  if (css_) g_object_unref(css_);
}

// The colour of the page's theme, in the toplevel and behind the page; set
// again when the theme changes, for the next time the page is loaded.
void ShellWindow::show_start_colour() {
  if (config_.transparent || !window_ || !view_) return;
  const Rgb colour = start_colour(shell_.page_look());
  paint_start_colour(GTK_WIDGET(window_), css_, colour);
  const GdkRGBA background = to_gdk(colour);
  webkit_web_view_set_background_color(view_, &background);
}

void ShellWindow::build(WebKitWebContext* context, bool automation, GdkPixbuf* icon, WebKitWebView* related) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, config_.title.c_str());
  gtk_window_set_default_size(window_, config_.width, config_.height);
  // A window that cannot be resized takes the size its content asks for, not
  // its default size: ask for exactly the configured size.
  if (!config_.resizable) gtk_widget_set_size_request(GTK_WIDGET(window_), config_.width, config_.height);
  gtk_window_set_resizable(window_, config_.resizable);
  gtk_window_set_decorated(window_, config_.decorations);
  gtk_window_set_keep_above(window_, config_.always_on_top);
  gtk_window_set_skip_taskbar_hint(window_, config_.skip_taskbar);
  gtk_window_set_skip_pager_hint(window_, config_.skip_taskbar);
  gtk_window_set_focus_on_map(window_, config_.focus);
  if (config_.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  if (config_.x && config_.y) gtk_window_move(window_, *config_.x, *config_.y);
  if (config_.min_width || config_.min_height) {
    GdkGeometry geometry{};
    geometry.min_width = config_.min_width.value_or(0);
    geometry.min_height = config_.min_height.value_or(0);
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  if (config_.maximized) gtk_window_maximize(window_);
  if (icon) gtk_window_set_icon(window_, icon);
  if (config_.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window_));
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(GTK_WIDGET(window_), visual);
    gtk_widget_set_app_paintable(GTK_WIDGET(window_), TRUE);
  }

  if (!config_.transparent) {
    css_ = gtk_css_provider_new();
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_)), GTK_STYLE_PROVIDER(css_),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_signal_connect(
        window_, "realize",
        G_CALLBACK(+[](GtkWidget*, gpointer self) { static_cast<ShellWindow*>(self)->show_start_colour(); }), this);
  }

  content_ = create_bridge_content(config_.label);
  // A later window shares the web process of the first one (and with it the
  // web context): no new process to start, so it draws at once.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, related ? "related-view" : "web-context",
                                       related ? static_cast<gpointer>(related) : static_cast<gpointer>(context),
                                       "user-content-manager", content_, "is-controlled-by-automation",
                                       automation ? TRUE : FALSE, nullptr));
  g_object_unref(content_);  // the view holds it
  // Until the page draws, the view shows the same colour.
  if (config_.transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  }
  show_start_colour();
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_developer_extras(settings, config_.devtools);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // Drawn without GL compositing: setting up a GL context costs a second
  // before the first drawing on machines that render GL in software (most
  // virtual machines), and the page needs none of it.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  alive_ = true;
  connect_signals();
  webkit_web_view_load_uri(view_, page_url(config_.url).c_str());
  gtk_widget_show(GTK_WIDGET(view_));
  if (config_.visible) gtk_widget_show(GTK_WIDGET(window_));
}

void ShellWindow::connect_signals() {
  g_signal_connect(window_, "delete-event", G_CALLBACK(delete_event_cb), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(destroy_cb), this);
  g_signal_connect(window_, "notify::is-active", G_CALLBACK(active_cb), this);
  g_signal_connect(view_, "close", G_CALLBACK(web_view_close_cb), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(load_changed_cb), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(web_process_terminated_cb), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(decide_policy_cb), &shell_);
  std::string signal = fmt::format("script-message-with-reply-received::{}", kBridgeHandler);
  g_signal_connect(content_, signal.c_str(), G_CALLBACK(script_message_cb), this);
}

gboolean ShellWindow::delete_event_cb(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<ShellWindow*>(self);
  if (!window->on_close_request()) window->close_after_saving();
  return TRUE;
}

void ShellWindow::web_view_close_cb(WebKitWebView*, gpointer self) {
  auto* window = static_cast<ShellWindow*>(self);
  if (!window->on_close_request()) window->close_after_saving();
}

void ShellWindow::destroy_cb(GtkWidget*, gpointer self) { static_cast<ShellWindow*>(self)->on_destroyed(); }

void ShellWindow::active_cb(GObject*, GParamSpec*, gpointer self) {
  static_cast<ShellWindow*>(self)->on_active_changed();
}

void ShellWindow::load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<ShellWindow*>(self)->on_load_committed();
}

void ShellWindow::web_process_terminated_cb(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
  static_cast<ShellWindow*>(self)->on_web_process_terminated(reason);
}

gboolean ShellWindow::script_message_cb(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                        gpointer self) {
  static_cast<ShellWindow*>(self)->on_script_message(value, reply);
  return TRUE;
}

// True when the close is refused.
bool ShellWindow::on_close_request() {
  auto keep = shared_from_this();  // the handler may drop the shell's reference
  WindowEvent event;
  event.kind = WindowEventKind::CloseRequested;
  shell_.deliver_window_event(*this, event);
  return event.close_prevented;
}

void ShellWindow::close_after_saving() {
  if (!alive()) return;
  auto keep = shared_from_this();
  gtk_widget_hide(GTK_WIDGET(window_));
  save_typed_texts([this, keep] {
    if (alive() && window_) gtk_widget_destroy(GTK_WIDGET(window_));
  });
}

namespace {

// How long a close or the program's end waits for the page to store what is
// being typed: a page that hangs must not keep the program from ending.
constexpr guint kTypedTextsLimitMs = 3000;

constexpr std::string_view kSaveTypedTexts =
    "const save = window.__tesmoraSaveTypedTexts;\n"
    "if (typeof save === 'function') await save();\n"
    "return true;";

using TypedTextsSaveRef = std::shared_ptr<TypedTextsSave>;

}  // namespace

// One request, finished by the page's answer or the time limit, whichever
// comes first; each of the two holds a reference.
struct TypedTextsSave {
  std::vector<std::function<void()>> done;
  guint timer = 0;
  bool finished = false;

  void finish() {
    if (timer != 0) g_source_remove(timer);
    timer = 0;
    if (finished) return;
    finished = true;
    for (auto& ending : std::exchange(done, {})) ending();
  }
};

void ShellWindow::save_typed_texts(std::function<void()> done) {
  // Only our own page is asked; another page's script is not ours to wait for.
  if (!shows_own_page()) {
    done();
    return;
  }
  if (auto asked = typed_texts_save_.lock(); asked && !asked->finished) {
    asked->done.push_back(std::move(done));
    return;
  }
  auto save = std::make_shared<TypedTextsSave>();
  save->done.push_back(std::move(done));
  typed_texts_save_ = save;
  save->timer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, kTypedTextsLimitMs,
      +[](gpointer data) -> gboolean {
        auto& ref = *static_cast<TypedTextsSaveRef*>(data);
        ref->timer = 0;
        ref->finish();
        return G_SOURCE_REMOVE;
      },
      new TypedTextsSaveRef(save), +[](gpointer data) { delete static_cast<TypedTextsSaveRef*>(data); });
  webkit_web_view_call_async_javascript_function(
      view_, kSaveTypedTexts.data(), static_cast<gssize>(kSaveTypedTexts.size()), nullptr, nullptr, nullptr, nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer data) {
        std::unique_ptr<TypedTextsSaveRef> ref(static_cast<TypedTextsSaveRef*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
        if (value) g_object_unref(value);
        if (error) {
          std::fprintf(stderr, "The page did not store its typed texts before closing: %s\n", error->message);
          g_error_free(error);
        }
        (*ref)->finish();
      },
      new TypedTextsSaveRef(save));
}

void ShellWindow::on_destroyed() {
  auto keep = shared_from_this();
  alive_ = false;
  focused_ = false;
  g_signal_handlers_disconnect_by_data(content_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(view_, &shell_);
  window_ = nullptr;
  view_ = nullptr;
  content_ = nullptr;
  listeners_.clear();
  shell_.forget_window(config_.label);
}

void ShellWindow::on_active_changed() {
  bool active = gtk_window_is_active(window_);
  if (active == focused_.load()) return;
  focused_ = active;
  auto keep = shared_from_this();
  WindowEvent event;
  event.kind = WindowEventKind::Focus;
  event.focused = active;
  shell_.deliver_window_event(*this, event);
}

void ShellWindow::on_load_committed() {
  // A new document has none of the old one's listeners.
  listeners_.clear();
}

// The page's web process ended (the core and its data are untouched): the
// page is loaded again in a new one and told so. A page that dies again soon
// after would only loop, so then the failure window is shown instead.
void ShellWindow::on_web_process_terminated(WebKitWebProcessTerminationReason reason) {
  const ShellTexts texts = shell_.page_look().texts;
  const bool crashed = reason == WEBKIT_WEB_PROCESS_CRASHED;
  const bool out_of_memory = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT;
  const char* why = crashed         ? "its web process crashed"
                    : out_of_memory ? "its web process ran out of memory"
                                    : "its web process was ended";
  listeners_.clear();
  const auto now = std::chrono::steady_clock::now();
  const bool again = page_ended_at_ && now - *page_ended_at_ < kPageRestartWindow;
  page_ended_at_ = now;
  if (again) {
    const std::string& reason_text = crashed         ? texts.reason_crashed
                                     : out_of_memory ? texts.reason_out_of_memory
                                                     : texts.reason_ended;
    std::string shown = texts.pages_gave_up;
    if (auto at = shown.find("{reason}"); at != std::string::npos) shown.replace(at, 8, reason_text);
    shell_.give_up_pages(fmt::format("Tesmora's window stopped twice within a minute ({}). Your guides are saved; "
                                     "start Tesmora again.",
                                     why),
                         shown);
    return;
  }
  std::fprintf(stderr, "The page of window %s stopped (%s); loading it again\n", config_.label.c_str(), why);
  std::fflush(stderr);
  webkit_web_view_load_uri(view_, page_url(config_.url, "restarted").c_str());
}

void ShellWindow::on_script_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  if (!jsc_value_is_string(value)) {
    BridgeReply(reply, "").reject("Invalid call from the page");
    return;
  }
  gchar* text = jsc_value_to_string(value);
  auto call = parse_bridge_call(text);
  g_free(text);
  if (!call) {
    BridgeReply(reply, "").reject(call.error());
    return;
  }
  auto answer = std::make_shared<BridgeReply>(reply, call->command);
  shell_.handle_call(*this, std::move(call->command), std::move(call->args), std::move(answer));
}

bool ShellWindow::shows_own_page() const {
  if (!alive() || !view_) return false;
  const gchar* uri = webkit_web_view_get_uri(view_);
  return uri && std::string_view(uri).starts_with(fmt::format("{}/", platform::kPageOrigin));
}

void ShellWindow::remove_listener(const std::string& event, long long id) {
  auto it = listeners_.find(event);
  if (it == listeners_.end()) return;
  it->second.erase(id);
  if (it->second.empty()) listeners_.erase(it);
}

bool ShellWindow::listens_to(const std::string& event) const { return listeners_.count(event) > 0; }

void ShellWindow::run_bridge_script(const std::string& script) {
  if (!alive()) return;
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), kBridgeWorld, nullptr,
                                      nullptr, nullptr, nullptr);
}

Status ShellWindow::on_main(std::function<Status()> fn) {
  auto keep = shared_from_this();
  return shell_.main_thread().call<Status>(
      [this, keep, fn = std::move(fn)]() -> Status {
        if (!alive()) return window_gone(config_.label);
        return fn();
      },
      err("The shell is not running"));
}

Status ShellWindow::show() {
  return on_main([this] {
    gtk_widget_show(GTK_WIDGET(window_));
    return Status{};
  });
}

Status ShellWindow::hide() {
  return on_main([this] {
    gtk_widget_hide(GTK_WIDGET(window_));
    return Status{};
  });
}

Status ShellWindow::unminimize() {
  return on_main([this] {
    gtk_window_deiconify(window_);
    return Status{};
  });
}

Status ShellWindow::set_focus() {
  return on_main([this] {
    // Focusing never shows a hidden window.
    if (gtk_widget_get_visible(GTK_WIDGET(window_))) gtk_window_present_with_time(window_, server_time(window_));
    return Status{};
  });
}

Status ShellWindow::destroy() {
  return on_main([this] {
    gtk_widget_destroy(GTK_WIDGET(window_));
    return Status{};
  });
}

Status ShellWindow::set_always_on_top(bool on) {
  return on_main([this, on] {
    gtk_window_set_keep_above(window_, on);
    return Status{};
  });
}

Status ShellWindow::set_position(int x, int y) {
  return on_main([this, x, y] {
    gtk_window_move(window_, x, y);
    return Status{};
  });
}

Status ShellWindow::set_size(int width, int height) {
  return on_main([this, width, height] {
    if (width <= 0 || height <= 0) return Status(err("Invalid window size"));
    gtk_window_resize(window_, width, height);
    return Status{};
  });
}

Status ShellWindow::start_dragging() {
  if (!alive()) return window_gone(config_.label);
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  if (!pointer) return err("No pointer to drag with");
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window_, 1, x, y, gtk_get_current_event_time());
  return {};
}

// Answered from the state the main thread keeps, so a worker never waits
// for a main thread that may be waiting for it.
Result<bool> ShellWindow::is_focused() {
  if (!alive()) return window_gone(config_.label);
  return focused_.load();
}

Result<bool> ShellWindow::is_visible() {
  auto keep = shared_from_this();
  return shell_.main_thread().call<Result<bool>>(
      [this, keep]() -> Result<bool> {
        if (!alive()) return window_gone(config_.label);
        return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(window_)));
      },
      err("The shell is not running"));
}

Result<MonitorInfo> ShellWindow::current_monitor() {
  auto keep = shared_from_this();
  return shell_.main_thread().call<Result<MonitorInfo>>(
      [this, keep]() -> Result<MonitorInfo> {
        if (!alive()) return window_gone(config_.label);
        auto info = window_monitor_info(window_);
        if (!info) return err("The window is on no monitor");
        return *info;
      },
      err("The shell is not running"));
}

}  // namespace tesmora::platform::linux_backend
