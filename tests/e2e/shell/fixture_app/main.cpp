// A small program around the real GTK shell with scripted handlers, so the
// end-to-end tests can drive every path of the bridge, the windows and the
// service operations from a page, including answers from other threads.

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/shell_config.h"
#include "platform/linux/gtk_shell.h"
#include "recorder/recorder_widget.h"

namespace {

using namespace tesmora;
using platform::Json;

// Takes the place of the desktop's link opener: it keeps the URLs in the order they arrive and
// reports success without opening anything. The mutex lets open_url and urls run on different
// threads.
class RecordingLinkOpener : public platform::LinkOpener {
 public:
  Status open_url(std::string_view url) override {
    std::lock_guard lock(mutex_);
    urls_.emplace_back(url);
    return {};
  }
  // Returns a copy made under the lock, so the caller can turn it into JSON while further links
  // are being recorded.
  std::vector<std::string> urls() {
    std::lock_guard lock(mutex_);
    return urls_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> urls_;
};

// Any kind besides the two listed becomes "other", so a test can tell a further kind apart only
// once it has a case here.
const char* kind_name(platform::WindowEventKind kind) {
  switch (kind) {
    case platform::WindowEventKind::CloseRequested: return "close_requested";
    case platform::WindowEventKind::Focus: return "focus";
    default: return "other";
  }
}

// Answers the open file chooser as a user would: picks `path` (an empty path
// cancels) and accepts once the chooser shows it as chosen; the chooser fills
// in a choice in the background, so the test asks again until "answered".
Json answer_dialog(const std::string& path) {
  GList* windows = gtk_window_list_toplevels();
  // Stays JSON null while no file chooser is visible, which a polling test can tell from a chooser
  // that is open but not ready: that one gives an object with "answered" false.
  Json out = nullptr;
  for (GList* item = windows; item; item = item->next) {
    if (!GTK_IS_FILE_CHOOSER_DIALOG(item->data) || !gtk_widget_get_visible(GTK_WIDGET(item->data))) continue;
    auto* dialog = GTK_WINDOW(item->data);
    auto* chooser = GTK_FILE_CHOOSER(item->data);
    out = Json::object();
    out["title"] = gtk_window_get_title(dialog) ? gtk_window_get_title(dialog) : "";
    out["modal"] = static_cast<bool>(gtk_window_get_modal(dialog));
    out["filters"] = Json::array();
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    for (GSList* f = filters; f; f = f->next)
      out["filters"].push_back(gtk_file_filter_get_name(GTK_FILE_FILTER(f->data)));
    // The filters belong to the chooser, so only the list nodes are freed; the list of windows
    // below is treated the same way.
    g_slist_free(filters);
    if (path.empty()) {
      // The response runs the dialog's handlers before it returns, and they may destroy the
      // dialog. Title, modality and filters are therefore read first, and nothing touches the
      // dialog afterwards.
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
      out["answered"] = true;
      break;
    }
    // A newly allocated string, or null while nothing is chosen; the comparison has to come before
    // the free.
    gchar* chosen = gtk_file_chooser_get_filename(chooser);
    bool ready = chosen && path == chosen;
    g_free(chosen);
    if (ready) {
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    } else if (gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE) {
      // A save chooser may name a file that does not exist yet, so the path is set in two parts:
      // "/tmp/a/guide.html" gives the folder "/tmp/a" and the name "guide.html". Other choosers
      // select an existing file by its full path.
      gchar* folder = g_path_get_dirname(path.c_str());
      gchar* name = g_path_get_basename(path.c_str());
      gtk_file_chooser_set_current_folder(chooser, folder);
      gtk_file_chooser_set_current_name(chooser, name);
      g_free(folder);
      g_free(name);
    } else {
      gtk_file_chooser_select_filename(chooser, path.c_str());
    }
    // False on the call that only sets the choice. A later call finds the chooser's filename equal
    // to the path and accepts it.
    out["answered"] = ready;
    break;
  }
  g_list_free(windows);
  return out;
}

// Answers the page's commands. Those that need the state kept here are handled in
// dispatch_command, and the rest go to answer_from_worker on a detached thread. Window events are
// recorded as they come, for "window_events" to return.
class ScriptedHandlers : public platform::ShellHandlers {
 public:
  explicit ScriptedHandlers(std::shared_ptr<RecordingLinkOpener> opener) : opener_(std::move(opener)) {}

  // Has to run before the other handlers, since they use shell_ without checking it.
  Status setup(platform::Shell& shell) override {
    shell_ = &shell;
    return {};
  }

  // The event is recorded before the decision, so refused closes show up in "window_events" too.
  // Closing "main" exits with code 0 unless refuse_close_ is set; a close request for any other
  // window is refused and announced to the page.
  void on_window_event(platform::Window& window, platform::WindowEvent& event) override {
    Json record = {{"label", window.label()}, {"kind", kind_name(event.kind)}, {"focused", event.focused}};
    events_.push_back(record);
    if (event.kind != platform::WindowEventKind::CloseRequested) return;
    if (window.label() == "main" && !refuse_close_) {
      shell_->request_exit(0);
      return;
    }
    event.prevent_close();
    (void)shell_->emit("close_refused", record);
  }

  void on_second_instance(const std::vector<std::string>& args, const std::string& cwd) override {
    // A second start with --restart asks the first to start itself anew.
    if (std::find(args.begin(), args.end(), "--restart") != args.end()) return shell_->request_restart();
    (void)shell_->emit("second_instance", {{"args", args}, {"cwd", cwd}});
    if (auto main = shell_->window("main")) {
      (void)main->unminimize();
      (void)main->set_focus();
    }
  }

  // The reply is a shared pointer copied out of the call, so a worker or held_ can keep it after
  // this method returns. A command name that matches nothing here falls through to the worker,
  // which rejects it.
  void dispatch_command(platform::Invocation call) override {
    const std::string& cmd = call.command;
    auto reply = call.reply;
    Json args = call.args;
    auto& shell = *shell_;
    if (cmd == "echo") return reply->resolve(args);
    if (cmd == "fail") return reply->reject(args.value("message", ""));
    // The reply is neither answered nor kept, so this call's references to it end here.
    if (cmd == "drop") return;
    if (cmd == "caller") return reply->resolve(call.window_label);
    if (cmd == "window_events") return reply->resolve(events_);
    if (cmd == "opened_links") return reply->resolve(opener_->urls());
    if (cmd == "refuse_close") {
      refuse_close_ = args.value("on", true);
      return reply->resolve(nullptr);
    }
    if (cmd == "answer_all_held") {
      // Swapping under the lock hands the replies to the worker and leaves held_ empty, so the
      // lock is not held while they are answered.
      std::map<std::string, std::shared_ptr<platform::Reply>> held;
      {
        std::lock_guard lock(held_mutex_);
        held.swap(held_);
      }
      // Taken before the move below hands the map to the thread.
      const auto count = held.size();
      // Half with a value, half with an error, from a worker.
      std::thread([held = std::move(held)]() mutable {
        bool ok = true;
        // The map iterates in key order, so the outcome is predictable: with a, b and c held, a
        // and c resolve to their keys and b is rejected with "failed: b".
        for (auto& [key, answer] : held) {
          if (ok)
            answer->resolve(key);
          else
            answer->reject("failed: " + key);
          ok = !ok;
        }
        held.clear();
      }).detach();
      return reply->resolve(count);
    }
    if (cmd == "answer_dialog") return reply->resolve(answer_dialog(args.value("path", "")));
    // A call left unanswered until "answer_held" answers it, as a core command
    // does that answers long after it was made (the page may be gone by then).
    if (cmd == "hold") {
      std::lock_guard lock(held_mutex_);
      // A second hold under the same key replaces the earlier reply, which "answer_held" can then
      // no longer reach.
      held_[args.value("key", "")] = reply;
      return;
    }
    if (cmd == "answer_held") {
      // The reply leaves the map under the lock, so a key can be answered once; asking again
      // without a new hold is rejected.
      std::shared_ptr<platform::Reply> held;
      {
        std::lock_guard lock(held_mutex_);
        auto it = held_.find(args.value("key", ""));
        if (it != held_.end()) {
          held = std::move(it->second);
          held_.erase(it);
        }
      }
      if (!held) return reply->reject("nothing held under that key");
      // Answered from a worker, which also drops the last reference there.
      std::thread([held = std::move(held), args]() mutable {
        if (args.value("ok", false))
          held->resolve(args.value("value", Json()));
        else
          held->reject(args.value("message", ""));
        held.reset();
      }).detach();
      return reply->resolve(nullptr);
    }
    if (cmd == "set_asset_roots") {
      std::vector<std::filesystem::path> roots;
      for (const auto& root : args.value("roots", std::vector<std::string>{})) roots.emplace_back(root);
      shell.set_asset_roots(std::move(roots));
      return reply->resolve(nullptr);
    }
    // The rest is answered from a worker thread, as the core's tasks do.
    std::thread([&shell, cmd, args, reply] { answer_from_worker(shell, cmd, args, *reply); }).detach();
  }

 private:
  // Static, so it works from its arguments alone and shares none of the handlers' members with the
  // main thread. Each path ends in one resolve or reject.
  static void answer_from_worker(platform::Shell& shell, const std::string& cmd, const Json& args,
                                 platform::Reply& reply) {
    if (cmd == "answer_later") return reply.resolve(args.value("value", Json()));
    if (cmd == "emit") {
      auto sent = shell.emit(args.value("event", ""), args.value("payload", Json()));
      return sent ? reply.resolve(nullptr) : reply.reject(sent.error());
    }
    if (cmd == "open_widget") {
      auto made = shell.create_window(recorder::recorder_widget_config());
      return made ? reply.resolve(made.value()->label()) : reply.reject(made.error());
    }
    // The commands below act on a window, "main" unless a label is given. The lookup comes first,
    // so an unknown command with an unknown label reports the missing window, not the command.
    auto window = shell.window(args.value("label", "main"));
    if (!window) return reply.reject("no such window");
    if (cmd == "window_state") {
      // Both queries can fail; if both do, the visibility error is the one reported.
      auto visible = window->is_visible();
      auto focused = window->is_focused();
      if (!visible || !focused) return reply.reject(!visible ? visible.error() : focused.error());
      return reply.resolve({{"visible", *visible}, {"focused", *focused}});
    }
    if (cmd == "window_op") {
      std::string op = args.value("op", "");
      Status done = op == "show"         ? window->show()
                    : op == "hide"       ? window->hide()
                    : op == "destroy"    ? window->destroy()
                    : op == "set_focus"  ? window->set_focus()
                    : op == "unminimize" ? window->unminimize()
                                         : Status(err("unknown op"));
      return done ? reply.resolve(nullptr) : reply.reject(done.error());
    }
    reply.reject("Command " + cmd + " not found");
  }

  platform::Shell* shell_ = nullptr;
  std::shared_ptr<RecordingLinkOpener> opener_;
  // Grows for the whole run and is never cleared, so a test has to look past events from its
  // earlier steps.
  Json events_ = Json::array();
  std::mutex held_mutex_;
  std::map<std::string, std::shared_ptr<platform::Reply>> held_;
  // Sending "refuse_close" without "on" sets this; {"on": false} lets the main window close again.
  bool refuse_close_ = false;
};

}  // namespace

// Runs the shell with the program's own configuration, changed only in its identifier and in the
// first window not starting maximized. The shell is built before the handlers and so outlives
// them, as they keep a pointer to it. A requested restart is carried out only after run has
// returned.
int main(int argc, char** argv) {
  // One line per start, so a test sees a restart in place (same process).
  std::fprintf(stderr, "fixture: started\n");
  std::fflush(stderr);
  auto opener = std::make_shared<RecordingLinkOpener>();
  platform::linux_backend::GtkShell shell({std::vector<std::string>(argv, argv + argc), nullptr, opener});
  ScriptedHandlers handlers(opener);
  auto config = app::build_app_context();
  config.identifier = "com.tesmora.shellfixture";
  config.windows.front().maximized = false;
  const int code = shell.run(config, handlers);
  if (shell.restart_requested()) shell.relaunch();
  return code;
}
