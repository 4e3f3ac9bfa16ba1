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

// WebKitWebDriver on a free local port, with the given environment (which
// the browser it starts inherits).
class WebDriverService {
 public:
  explicit WebDriverService(const Environment& env);
  const std::string& url() const { return url_; }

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
  std::string find_element(const std::string& css);
  void click(const std::string& element);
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
