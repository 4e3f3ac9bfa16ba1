#pragma once

// The command bridge between a window's page and the shell: the scripts
// injected into every page of our scheme, the parsing of a call, the answer
// sent back, and the script that delivers an event.

#include <webkit2/webkit2.h>

#include <atomic>
#include <string>
#include <string_view>

#include "platform/shell.h"

namespace tesmora::platform::linux_backend {

// The script world in which the relay and the message handler live.
inline constexpr const char* kBridgeWorld = "tesmora-bridge";
// The name of the message handler in that world.
inline constexpr const char* kBridgeHandler = "tesmora";
// What starts the message text of every answer (see isolated_bridge.js).
inline constexpr std::string_view kAnswerPrefix = "tesmora-answer:";

// A user content manager with the message handler and the two scripts (the
// relay in the bridge world, window.__TESMORA__ in the page's world), both for
// the main frame of pages of our own scheme only.
WebKitUserContentManager* create_bridge_content(const std::string& window_label);

struct BridgeCall {
  std::string command;
  Json args;
};
// A relayed call: {"cmd": text, "args": object}.
Result<BridgeCall> parse_bridge_call(std::string_view message);

// The script, for the bridge world, that hands an event to the page.
std::string event_script(std::string_view event, const Json& payload);

// Names of events: letters, digits, "-", "/", ":" and "_".
bool is_valid_event_name(std::string_view event);

// JSON text that never fails on bad UTF-8 (bad bytes are replaced).
std::string to_json_text(const Json& value);

// The answer to one page call; sent on the main thread whichever thread
// answers. A reply dropped unanswered rejects the call.
class BridgeReply : public Reply {
 public:
  BridgeReply(WebKitScriptMessageReply* reply, std::string command);
  ~BridgeReply() override;
  void resolve(Json value) override;
  void resolve_text(std::string text) override;
  void reject(std::string message) override;

 private:
  void send(Json envelope);
  void send_text(std::string envelope);

  WebKitScriptMessageReply* reply_;
  std::string command_;
  std::atomic<bool> answered_{false};
};

}  // namespace tesmora::platform::linux_backend
