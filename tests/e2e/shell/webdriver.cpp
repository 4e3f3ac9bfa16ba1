/*
 * Drives a browser window over the WebDriver protocol. One class starts WebKitWebDriver on a
 * loopback port and waits until it reports ready; the other opens a session there and sends its
 * commands below that session's URL. The page and window methods go through command(), which sends
 * the request with http_json, unwraps the answer's "value" and records a failure in last_error_.
 * That field speaks only of the latest command, so it has to be read before the next one. Opening
 * and ending the session call http_json directly and leave last_error_ as it was.
 */
#include "e2e/shell/webdriver.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tesmora::e2e {
namespace {

// With the port left at 0 in the zeroed address, bind lets the kernel pick an unused one, and
// getsockname reads it back. The socket is closed before returning so that the driver can bind the
// same number.
int free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t size = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

// curl may deliver a body in several pieces, so each is appended. Returning anything but the size
// received would make curl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// A move of the mouse to (x, y) from the element's middle.
Json pointer_move(const std::string& element, int x, int y, int duration) {
  // The duration is in milliseconds; 0 makes the pointer jump.
  return Json{
      {"type", "pointerMove"}, {"duration", duration}, {"origin", {{kWebElementKey, element}}}, {"x", x}, {"y", y}};
}

// The body of an actions command: the mouse doing `steps`.
Json mouse_actions(Json steps) {
  // All steps belong to one pointer source, so they run one after the other.
  Json pointer = {
      {"type", "pointer"}, {"id", "mouse"}, {"parameters", {{"pointerType", "mouse"}}}, {"actions", std::move(steps)}};
  return {{"actions", Json::array({pointer})}};
}

}  // namespace

// The HTTP status is not looked at: an error answer with a JSON body comes back parsed like a
// success, and the caller tells them apart by the content.
Json http_json(const char* method, const std::string& url, const Json& body) {
  CURL* curl = curl_easy_init();
  std::string answer, payload = body.is_null() ? "" : body.dump();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  // Seconds. This is longer than the 60000 ms script limit set for a session, so a script that
  // hangs is reported by the driver before curl gives up.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
  // Ignores proxies named in the environment, so that loopback requests reach the driver directly.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  // curl keeps only the pointer, so payload must live until the transfer is over. For other
  // methods the body is not sent.
  if (std::string(method) == "POST") curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.c_str());
  CURLcode rc = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) return nullptr;
  // With exceptions off, text that is not JSON gives a discarded value, which is not null either;
  // callers therefore test is_object().
  return Json::parse(answer, nullptr, false);
}

WebDriverService::WebDriverService(const Environment& env) {
  int port = free_port();
  url_ = "http://127.0.0.1:" + std::to_string(port);
  driver_ =
      std::make_unique<Process>(std::vector<std::string>{"WebKitWebDriver", "--port=" + std::to_string(port)}, env);
  // Until the driver listens, http_json returns null, which counts as not ready and is tried
  // again.
  bool ready = eventually([this] {
    Json status = http_json("GET", url_ + "/status", nullptr);
    return status.is_object() && status["value"].value("ready", false);
  });
  if (!ready) throw std::runtime_error("WebKitWebDriver did not start: " + driver_->errors());
}

WebDriverSession::WebDriverSession(const WebDriverService& service, const std::string& binary,
                                   std::vector<std::string> args) {
  base_ = service.url() + "/session";
  args.insert(args.begin(), "--automation");
  Json capabilities = {
      {"capabilities", {{"alwaysMatch", {{"webkitgtk:browserOptions", {{"binary", binary}, {"args", args}}}}}}}};
  Json answer = http_json("POST", base_, capabilities);
  // A refused session also has a "value", but with an error in it instead of a sessionId.
  if (!answer.is_object() || !answer["value"].contains("sessionId")) {
    throw std::runtime_error("no WebDriver session: " + answer.dump());
  }
  id_ = answer["value"]["sessionId"].get<std::string>();
  // From here on base_ includes the session id, so command() needs only the path below it, such as
  // "/title".
  base_ += "/" + id_;
  command("POST", "/timeouts", {{"script", 60000}});
}

WebDriverSession::~WebDriverSession() { end(); }

void WebDriverSession::end() {
  // The empty id marks an ended session, so the destructor does nothing after an explicit end().
  if (id_.empty()) return;
  http_json("DELETE", base_, nullptr);
  id_.clear();
}

Json WebDriverSession::command(const char* method, const std::string& path, const Json& body) {
  // WebDriver expects a JSON object with every POST, so a missing body is sent as {}.
  Json answer =
      http_json(method, base_ + path, body.is_null() && std::string(method) == "POST" ? Json::object() : body);
  last_error_.reset();
  if (!answer.is_object()) {
    last_error_ = WebDriverError{"no answer", ""};
    return nullptr;
  }
  Json value = answer["value"];
  // The driver's own errors carry a stack trace beside the error code.
  if (value.is_object() && value.contains("error") && value.contains("stacktrace")) {
    // Null is also what a successful command without a result returns; only last_error_ tells the
    // two apart.
    last_error_ = WebDriverError{value.value("error", ""), value.value("message", "")};
    return nullptr;
  }
  return value;
}

Json WebDriverSession::execute(const std::string& body, Json arguments) {
  return command("POST", "/execute/sync", {{"script", body}, {"args", std::move(arguments)}});
}

Json WebDriverSession::execute_async(const std::string& body, Json arguments) {
  return command("POST", "/execute/async", {{"script", body}, {"args", std::move(arguments)}});
}

std::string WebDriverSession::title() {
  Json value = command("GET", "/title");
  return value.is_string() ? value.get<std::string>() : "";
}

std::vector<std::string> WebDriverSession::window_handles() {
  Json value = command("GET", "/window/handles");
  return value.is_array() ? value.get<std::vector<std::string>>() : std::vector<std::string>{};
}

std::string WebDriverSession::window_handle() {
  Json value = command("GET", "/window");
  return value.is_string() ? value.get<std::string>() : "";
}

void WebDriverSession::switch_to_window(const std::string& handle) { command("POST", "/window", {{"handle", handle}}); }

std::string WebDriverSession::find_element(const std::string& css) {
  Json value = command("POST", "/element", {{"using", "css selector"}, {"value", css}});
  // When nothing matches, the driver answers with an error, command() returns null and the caller
  // gets an empty string.
  if (!value.is_object() || value.empty()) return "";
  // The reference is an object with a single entry, whose value is the element's id.
  return value.begin().value().get<std::string>();
}

void WebDriverSession::click(const std::string& element) { command("POST", "/element/" + element + "/click"); }

void WebDriverSession::send_keys(const std::string& element, const std::string& text) {
  command("POST", "/element/" + element + "/value", {{"text", text}});
}

void WebDriverSession::hover(const std::string& element) {
  command("POST", "/actions", mouse_actions(Json::array({pointer_move(element, 0, 0, 0)})));
}

// The move is split at the midpoint, so the page sees the pointer travel with the button held:
// from (10, 0) to (110, 40) it passes (60, 20). Each point is measured from the element's middle,
// not from the previous point.
void WebDriverSession::drag(const std::string& element, int x1, int y1, int x2, int y2) {
  command("POST", "/actions",
          mouse_actions(Json::array({pointer_move(element, x1, y1, 0),
                                     {{"type", "pointerDown"}, {"button", 0}},
                                     pointer_move(element, (x1 + x2) / 2, (y1 + y2) / 2, 50),
                                     pointer_move(element, x2, y2, 50),
                                     {{"type", "pointerUp"}, {"button", 0}}})));
}

void WebDriverSession::refresh() { command("POST", "/refresh"); }

}  // namespace tesmora::e2e
