/*
 * Starts the program under a WebDriver service inside a desktop session, calls its commands from
 * the page and shuts it down again. Construction returns only once the page has drawn something.
 * The session is shared, so a second driver can start the program again on the same one after
 * quit.
 */
#include "e2e/shell/page_driver.h"

#include <fstream>
#include <stdexcept>

#include "e2e/shell/x11_windows.h"

namespace tesmora::e2e {
bool has_ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pid_field, name, state;
  // A process whose entry is gone has ended. The third word is the state as long as the program's
  // name holds no space.
  if (!(stat >> pid_field >> name >> state)) return true;
  // A zombie has finished running and only waits for its parent to collect it, so it counts as
  // ended.
  return state == "Z" || state == "X";
}

PageDriver::PageDriver(const std::string& binary) : PageDriver(binary, std::make_shared<DesktopSession>()) {}

PageDriver::PageDriver(const std::string& binary, std::shared_ptr<DesktopSession> session)
    : session_(std::move(session)) {
  // The service needs the session's environment, and the driver needs the service, which fixes
  // this order.
  service_ = std::make_unique<WebDriverService>(session_->env());
  driver_ = std::make_unique<WebDriverSession>(*service_, binary);
  if (!wait_until("const root = document.getElementById('root'); return !!root && root.childElementCount > 0;")) {
    throw std::runtime_error("the page did not draw");
  }
}

// The script turns both outcomes of the promise into an object, so a rejected command is an
// ordinary result here. An undefined value becomes null, since JSON has no undefined.
CallOutcome PageDriver::call(const std::string& command, const Json& args) {
  Json result = driver_->execute_async(R"(
    const [cmd, args, done] = arguments;
    window.__TESMORA__.invoke(cmd, args).then(
      (value) => done({ resolved: true, value: value === undefined ? null : value }),
      (error) => done({ resolved: false, text: typeof error === 'string',
                        says: typeof error === 'string' ? error : String(error && error.message),
                        rejection: typeof error === 'string' ? error : { name: error && error.name } }));
  )",
                                       Json::array({command, args}));
  CallOutcome outcome;
  if (!result.is_object()) {
    const auto& error = driver_->last_error();
    outcome.error_message = "no answer from the driver: " + (error ? error->error + " " + error->message : "");
    return outcome;
  }
  outcome.resolved = result.value("resolved", false);
  outcome.value = result.value("value", Json());
  outcome.error = result.value("rejection", Json());
  outcome.error_is_text = result.value("text", false);
  outcome.error_message = result.value("says", "");
  return outcome;
}

bool PageDriver::wait_until(const std::string& body) {
  return eventually([&] { return driver_->execute(body) == Json(true); });
}

bool PageDriver::quit() {
  std::vector<pid_t> programs;
  {
    // The process ids are read from the windows, so they must be collected before the driver is
    // closed.
    X11Desktop desktop(session_->display());
    for (const auto& window : desktop.shown_windows("Tesmora")) programs.push_back(window.pid);
  }
  // The driver was built on the service and goes first; after this the object can make no more
  // calls.
  driver_.reset();
  service_.reset();
  return eventually([&] {
    for (pid_t pid : programs) {
      if (!has_ended(pid)) return false;
    }
    return true;
  });
}

}  // namespace tesmora::e2e
