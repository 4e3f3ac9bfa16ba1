#pragma once

// A small WebDriver client for WebKitWebDriver, enough to drive the program's
// real window: sessions, scripts, window handles, elements.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2e/shell/process.h"

namespace tesmora::e2e {

// Order-blind: the driver does not keep the key order of page objects.
using Json = nlohmann::json;

// The key under which WebDriver names an element reference, in answers and
// in script arguments.
inline constexpr const char* kWebElementKey = "element-6066-11e4-a52e-4f735466cecf";

// WebKitWebDriver on a free local port, with the given environment (which
// the browser it starts inherits).
class WebDriverService {
 public:
  explicit WebDriverService(const Environment& env);
  const std::string& url() const { return url_; }
  // What the driver, and the program it started, wrote to standard error.
  std::string errors() const { return driver_->errors(); }

 private:
  std::string url_;
  std::unique_ptr<Process> driver_;
};

struct WebDriverError {
  std::string error;
  std::string message;
};

class WebDriverSession {
 public:
  // Starts `binary` with `args` (plus "--automation") under the driver.
  WebDriverSession(const WebDriverService& service, const std::string& binary, std::vector<std::string> args = {});
  ~WebDriverSession();
  WebDriverSession(const WebDriverSession&) = delete;
  WebDriverSession& operator=(const WebDriverSession&) = delete;

  // Runs a function body with `arguments`; its return value.
  Json execute(const std::string& body, Json arguments = Json::array());
  // Runs a function body whose last argument is the callback to call with
  // the result.
  Json execute_async(const std::string& body, Json arguments = Json::array());
  std::string title();
  std::vector<std::string> window_handles();
  void switch_to_window(const std::string& handle);
  std::string window_handle();
  std::string find_element(const std::string& css);
  void click(const std::string& element);
  // Types `text` into the element (WebDriver key codes, e.g. "\uE007" for
  // Enter, stand for special keys).
  void send_keys(const std::string& element, const std::string& text);
  // Moves the pointer onto the middle of the element, as a user's hover.
  void hover(const std::string& element);
  // Presses the left button at (x1, y1), moves to (x2, y2) and releases:
  // offsets in CSS pixels from the element's middle.
  void drag(const std::string& element, int x1, int y1, int x2, int y2);
  // Reloads the current window's page.
  void refresh();
  void end();

  // The last command's WebDriver error, when it failed.
  const std::optional<WebDriverError>& last_error() const { return last_error_; }

 private:
  Json command(const char* method, const std::string& path, const Json& body = nullptr);

  std::string base_;
  std::string id_;
  std::optional<WebDriverError> last_error_;
};

// One HTTP exchange with a JSON body; the parsed answer (null on failure).
Json http_json(const char* method, const std::string& url, const Json& body);

}  // namespace tesmora::e2e
