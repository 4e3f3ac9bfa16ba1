#pragma once

// The tests' hand on one program under WebKitWebDriver: its private session,
// the driver, and calls through the page's own bridge object.

#include <sys/types.h>

#include <memory>
#include <string>

#include "e2e/shell/desktop_session.h"
#include "e2e/shell/webdriver.h"

namespace tesmora::e2e {

// How one page call ended.
struct CallOutcome {
  bool resolved = false;
  Json value;                  // when resolved
  Json error;                  // when rejected: the rejection as the page saw it
  bool error_is_text = false;  // rejected with a plain string
  std::string error_message;   // the text, or the Error's message
};

// The process is gone, or only waiting to be reaped.
bool has_ended(pid_t pid);

class PageDriver {
 public:
  // Starts `binary` under the driver in a private session and waits until
  // its page has drawn into #root.
  explicit PageDriver(const std::string& binary);
  // The same in a session that outlives this driver, so a later start finds
  // the folders and data of this one.
  PageDriver(const std::string& binary, std::shared_ptr<DesktopSession> session);

  DesktopSession& session() { return *session_; }
  std::shared_ptr<DesktopSession> shared_session() { return session_; }
  WebDriverSession& driver() { return *driver_; }

  // The program's standard error so far (for failure messages).
  std::string errors() const { return service_ ? service_->errors() : ""; }

  CallOutcome call(const std::string& command, const Json& args = Json::object());
  Json eval(const std::string& body) { return driver_->execute(body); }
  // Polls a function body until it returns true.
  bool wait_until(const std::string& body);
  // Ends the driver's session and waits until the program has ended; false
  // when it did not.
  bool quit();

 private:
  std::shared_ptr<DesktopSession> session_;
  std::unique_ptr<WebDriverService> service_;
  std::unique_ptr<WebDriverSession> driver_;
};

}  // namespace tesmora::e2e
