/*
 * Answers the shell's own commands from a table of handlers that the constructor fills. A call
 * enters through run, which finds the handler by the command's exact name and hands it the calling
 * window, the JSON arguments and the reply. Handlers check their arguments before they act, and
 * turn a failure into a rejected reply. They read the running command's name from current_ for
 * their error texts, so that field must be set before a handler starts.
 */
#include "platform/linux/service_operations.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "platform/linux/command_bridge.h"
#include "platform/linux/gtk_shell.h"
#include "platform/linux/monitors.h"
#include "platform/linux/shell_window.h"

namespace tesmora::platform::linux_backend {
namespace {

Error bad_argument(std::string_view command, std::string_view key) {
  return err(fmt::format("Invalid argument {} for command {}", key, command));
}

// A missing key, a null and a value of another type all give the same error; an empty string
// passes.
Result<std::string> text_arg(std::string_view command, const Json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return bad_argument(command, key);
  return it->get<std::string>();
}

// Takes any JSON number, with or without a fraction, and rounds it: 2.5 gives 3 and -2.5 gives -3,
// since llround rounds halves away from zero.
Result<long long> integer_arg(std::string_view command, const Json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_number()) return bad_argument(command, key);
  double value = it->get<double>();
  // The limit is 2147483647 in both directions, tested before rounding, so callers can cast the
  // result to int without overflow; 2147483648 is refused as an invalid argument.
  if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(std::numeric_limits<int>::max())) {
    return bad_argument(command, key);
  }
  return std::llround(value);
}

// Success carries no value, so the page receives null.
void answer(const std::shared_ptr<Reply>& reply, const Status& status) {
  if (status) {
    reply->resolve(nullptr);
  } else {
    reply->reject(status.error());
  }
}

Json monitor_json(const std::optional<MonitorInfo>& monitor) {
  if (!monitor) return nullptr;
  Json out = Json::object();
  out["name"] = monitor->name;
  out["x"] = monitor->x;
  out["y"] = monitor->y;
  out["width"] = monitor->width;
  out["height"] = monitor->height;
  out["scaleFactor"] = monitor->scale_factor;
  return out;
}

}  // namespace

// The handlers stored here capture this object's address, so it must stay in place for as long as
// they can run.
ServiceOperations::ServiceOperations(GtkShell& shell, std::shared_ptr<Dialogs> dialogs,
                                     std::shared_ptr<LinkOpener> opener)
    : shell_(shell), dialogs_(std::move(dialogs)), opener_(std::move(opener)) {
  add_window_operations();
  add_other_operations();
}

void ServiceOperations::run(ShellWindow& caller, const std::string& command, const Json& args,
                            std::shared_ptr<Reply> reply) {
  auto it = operations_.find(command);
  if (it == operations_.end()) {
    reply->reject(command_not_found_text(command));
    return;
  }
  // Set only once the command is known to exist. The next call overwrites it, so a callback that
  // runs later, such as a dialog's, must not rely on it.
  current_ = command;
  it->second(caller, args, std::move(reply));
}

// A label that is absent or null means the caller's own window. A window that is still listed but
// no longer alive counts as not found.
Result<std::shared_ptr<ShellWindow>> ServiceOperations::target(ShellWindow& caller, const Json& args) {
  std::string label = caller.label();
  if (auto it = args.find("label"); it != args.end() && !it->is_null()) {
    if (!it->is_string()) return bad_argument(current_, "label");
    label = it->get<std::string>();
  }
  auto window = shell_.find_window(label);
  if (!window || !window->alive()) return err(fmt::format("Window not found: {}", label));
  return window;
}

void ServiceOperations::add_window_operations() {
  operations_["plugin:window|get_all_windows"] = [this](ShellWindow&, const Json&, std::shared_ptr<Reply> reply) {
    Json labels = Json::array();
    for (auto& window : shell_.windows()) {
      if (window->alive()) labels.push_back(window->label());
    }
    reply->resolve(std::move(labels));
  };
  // Each of these acts on the window named by "label", the caller's own when left out.
  auto on_window = [this](std::function<Status(ShellWindow&, const Json&)> act) {
    // The action is captured by value because the stored handler outlives on_window, which is
    // local to this method.
    return [this, act](ShellWindow& caller, const Json& args, std::shared_ptr<Reply> reply) {
      // This shared pointer keeps the window object in existence until the action has returned.
      auto window = target(caller, args);
      if (!window) {
        reply->reject(window.error());
        return;
      }
      answer(reply, act(**window, args));
    };
  };
  operations_["plugin:window|show"] = on_window([](ShellWindow& w, const Json&) { return w.show(); });
  operations_["plugin:window|hide"] = on_window([](ShellWindow& w, const Json&) { return w.hide(); });
  operations_["plugin:window|start_dragging"] =
      on_window([](ShellWindow& w, const Json&) { return w.start_dragging(); });
  operations_["plugin:window|set_always_on_top"] = on_window([this](ShellWindow& w, const Json& args) -> Status {
    auto value = args.find("value");
    if (value == args.end() || !value->is_boolean()) return bad_argument(current_, "value");
    return w.set_always_on_top(value->get<bool>());
  });
  operations_["plugin:window|set_position"] = on_window([this](ShellWindow& w, const Json& args) -> Status {
    long long x = TRY(integer_arg(current_, args, "x"));
    long long y = TRY(integer_arg(current_, args, "y"));
    // Both values were limited to int's range by integer_arg, so the casts keep them unchanged.
    return w.set_position(static_cast<int>(x), static_cast<int>(y));
  });
  operations_["plugin:window|primary_monitor"] = [](ShellWindow&, const Json&, std::shared_ptr<Reply> reply) {
    reply->resolve(monitor_json(primary_monitor_info()));
  };
}

void ServiceOperations::add_other_operations() {
  // The page supplies the listener id as "handler" and gets the same number back, which it later
  // passes to unlisten as "eventId". Ids are kept in a set per event, so registering the same pair
  // twice leaves one entry.
  operations_["plugin:event|listen"] = [this](ShellWindow& caller, const Json& args, std::shared_ptr<Reply> reply) {
    auto event = text_arg(current_, args, "event");
    auto id = integer_arg(current_, args, "handler");
    if (!event || !is_valid_event_name(*event)) return reply->reject(bad_argument(current_, "event").message);
    if (!id) return reply->reject(id.error());
    caller.add_listener(*event, *id);
    reply->resolve(*id);
  };
  operations_["plugin:event|unlisten"] = [this](ShellWindow& caller, const Json& args, std::shared_ptr<Reply> reply) {
    auto event = text_arg(current_, args, "event");
    auto id = integer_arg(current_, args, "eventId");
    if (!event) return reply->reject(event.error());
    if (!id) return reply->reject(id.error());
    // Removing an unknown event or id does nothing, and the call still resolves with null.
    caller.remove_listener(*event, *id);
    reply->resolve(nullptr);
  };
  operations_["plugin:app|version"] = [this](ShellWindow&, const Json&, std::shared_ptr<Reply> reply) {
    reply->resolve(shell_.config().version);
  };
  operations_["plugin:app|name"] = [this](ShellWindow&, const Json&, std::shared_ptr<Reply> reply) {
    reply->resolve(shell_.config().product_name);
  };
  operations_["plugin:dialog|open"] = [this](ShellWindow& caller, const Json& args, std::shared_ptr<Reply> reply) {
    auto options = parse_open_dialog_options(args);
    if (!options) return reply->reject(options.error());
    const ShellTexts texts = shell_.page_look().texts;
    options->buttons = {texts.open, texts.cancel};
    if (options->title.empty()) options->title = options->directory ? texts.select_folder_title : texts.open_file_title;
    // Copied out because the callback may run after this handler has returned and its options are
    // gone.
    bool multiple = options->multiple;
    dialogs_->open(caller.label(), *options, [reply, multiple](Result<std::vector<std::string>> chosen) {
      if (!chosen) return reply->reject(chosen.error());
      // The answer's shape follows the request, not the number of files: one chosen file "/a"
      // arrives as ["/a"] when multiple is set and as "/a" otherwise. An empty choice is null in
      // both cases.
      if (multiple) return reply->resolve(chosen->empty() ? Json(nullptr) : Json(*chosen));
      reply->resolve(chosen->empty() ? Json(nullptr) : Json(chosen->front()));
    });
  };
  operations_["plugin:dialog|save"] = [this](ShellWindow& caller, const Json& args, std::shared_ptr<Reply> reply) {
    auto options = parse_save_dialog_options(args);
    if (!options) return reply->reject(options.error());
    const ShellTexts texts = shell_.page_look().texts;
    options->buttons = {texts.save, texts.cancel};
    if (options->title.empty()) options->title = texts.save_file_title;
    dialogs_->save(caller.label(), *options, [reply](Result<std::optional<std::string>> chosen) {
      if (!chosen) return reply->reject(chosen.error());
      // The outer result tells whether the dialog failed; the inner optional tells whether a path
      // was chosen, and without one the page gets null.
      reply->resolve(*chosen ? Json(**chosen) : Json(nullptr));
    });
  };
  operations_["plugin:opener|open_url"] = [this](ShellWindow&, const Json& args, std::shared_ptr<Reply> reply) {
    auto url = text_arg(current_, args, "url");
    if (!url) return reply->reject(url.error());
    std::optional<std::string> with;
    // A null "with" is treated like an absent one, while any other non-string value is rejected.
    if (auto it = args.find("with"); it != args.end() && !it->is_null()) {
      if (!it->is_string()) return reply->reject(bad_argument(current_, "with").message);
      with = it->get<std::string>();
    }
    const PagePolicy& policy = shell_.config().policy;
    // Without a link check configured, every address is refused, so links open only where the
    // configuration supplies a check.
    if (!policy.check_link) return reply->reject(fmt::format("Not allowed to open url {}", *url));
    if (auto allowed = policy.check_link(*url, with); !allowed) return reply->reject(allowed.error());
    answer(reply, opener_->open_url(*url));
  };
}

}  // namespace tesmora::platform::linux_backend
