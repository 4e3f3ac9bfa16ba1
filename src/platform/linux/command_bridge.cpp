#include "platform/linux/command_bridge.h"

#include <fmt/format.h>

#include "platform/linux/main_thread.h"
#include "platform/page_scheme.h"
#include "util/embedded.h"
#include "util/json_depth.h"

namespace tesmora::platform::linux_backend {

std::span<const EmbeddedFile> bridge_scripts();  // generated at build time

namespace {

std::string bridge_script(std::string_view name) {
  for (const auto& file : bridge_scripts()) {
    if (file.name == name) return std::string(file.bytes());
  }
  return {};
}

std::string page_script(const std::string& window_label) {
  std::string script = bridge_script("page");
  static constexpr std::string_view kLabel = "__TESMORA_WINDOW_LABEL__";
  if (auto at = script.find(kLabel); at != std::string::npos) {
    script.replace(at, kLabel.size(), to_json_text(Json(window_label)));
  }
  return script;
}

}  // namespace

WebKitUserContentManager* create_bridge_content(const std::string& window_label) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler, kBridgeWorld);

  const std::string own_pages = std::string(platform::kPageOrigin) + "/*";
  const char* allow[] = {own_pages.c_str(), nullptr};
  std::string relay = bridge_script("isolated");
  WebKitUserScript* relay_script =
      webkit_user_script_new_for_world(relay.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, allow, nullptr);
  std::string page = page_script(window_label);
  WebKitUserScript* page_bridge = webkit_user_script_new(page.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, relay_script);
  webkit_user_content_manager_add_script(content, page_bridge);
  webkit_user_script_unref(relay_script);
  webkit_user_script_unref(page_bridge);
  return content;
}

Result<BridgeCall> parse_bridge_call(std::string_view message) {
  if (!json_depth_within(message)) return err("Invalid call from the page: " + std::string(kJsonTooDeep));
  Json call = Json::parse(message, nullptr, false);
  if (call.is_discarded() || !call.is_object()) return err("Invalid call from the page");
  auto cmd = call.find("cmd");
  if (cmd == call.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty()) {
    return err("Invalid call from the page");
  }
  BridgeCall out{cmd->get<std::string>(), Json::object()};
  if (auto args = call.find("args"); args != call.end() && !args->is_null()) {
    if (!args->is_object()) return err(fmt::format("Invalid arguments for command {}", out.command));
    out.args = std::move(*args);
  }
  return out;
}

std::string event_script(std::string_view event, const Json& payload) {
  Json detail = Json::object();
  detail["event"] = std::string(event);
  detail["payload"] = payload;
  return fmt::format("document.dispatchEvent(new CustomEvent('tesmora-bridge:event', {{ detail: {} }}));",
                     to_json_text(Json(to_json_text(detail))));
}

bool is_valid_event_name(std::string_view event) {
  if (event.empty()) return false;
  for (unsigned char c : event) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
              c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string to_json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

BridgeReply::BridgeReply(WebKitScriptMessageReply* reply, std::string command)
    : reply_(webkit_script_message_reply_ref(reply)), command_(std::move(command)) {}

BridgeReply::~BridgeReply() {
  if (!answered_.load()) reject(fmt::format("Command {} ended without an answer", command_));
  // The reply belongs to the main thread; release it there.
  MainThread::post([reply = reply_] { webkit_script_message_reply_unref(reply); });
}

void BridgeReply::resolve(Json value) {
  Json envelope = Json::object();
  envelope["ok"] = true;
  envelope["value"] = std::move(value);
  send(std::move(envelope));
}

void BridgeReply::resolve_text(std::string text) {
  std::string envelope = R"({"ok":true,"value":)";
  envelope += text;
  envelope += '}';
  send_text(std::move(envelope));
}

void BridgeReply::reject(std::string message) {
  Json envelope = Json::object();
  envelope["ok"] = false;
  envelope["error"] = std::move(message);
  send(std::move(envelope));
}

void BridgeReply::send(Json envelope) { send_text(to_json_text(envelope)); }

void BridgeReply::send_text(std::string envelope) {
  if (answered_.exchange(true)) return;
  // No reference is taken here (this may be any thread): the release that
  // the destructor queues runs after this task, as tasks run in order.
  // The answer goes back as the reply's message text, after a prefix the
  // relay knows: no script value is made for it in this process. Values made
  // here, in WebKit's context of the call or in one of the shell's own,
  // brought the window down after some minutes of answers ("pas panic …
  // Alloc bit not set").
  MainThread::post([reply = reply_, text = std::string(kAnswerPrefix) + envelope] {
    webkit_script_message_reply_return_error_message(reply, text.c_str());
  });
}

}  // namespace tesmora::platform::linux_backend
