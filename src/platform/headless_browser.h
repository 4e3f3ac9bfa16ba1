#pragma once

// A headless browser driven by the program: launch, tabs, navigation, script
// evaluation and printing to PDF. The program is the browser's only server:
// every request the browser makes (pages, scripts, workers, anything) is
// handed to BrowserLaunchOptions::serve, and what it does not answer is
// blocked, so nothing the browser does reaches the network.
// Linux backend: Debian's chromium over its DevTools pipe
// (platform/linux/chromium_devtools.h); double: platform/testing/.
//
// Lifetimes: a Browser owns its process. Dropping it closes the browser,
// kills it if it does not end by itself, reaps it and removes its profile
// folder. A tab must not outlive its browser; after the browser is gone
// every call on the tab fails.
//
// Threads: one Browser and its tabs are used from one thread at a time;
// the serve callback runs on the browser's own reader thread.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace tesmora::platform {

using Json = nlohmann::ordered_json;

struct BrowserRequest {
  std::string url;
  std::string method;
  std::string resource_type;  // "Document", "Script", "Fetch", ...
};

struct BrowserResponse {
  int status = 200;
  std::string content_type;
  std::string body;                                          // raw bytes
  std::vector<std::pair<std::string, std::string>> headers;  // besides Content-Type
};

// Answers one request of the browser from inside the program; nullopt blocks it.
using BrowserRequestHandler = std::function<std::optional<BrowserResponse>(const BrowserRequest&)>;

struct BrowserLaunchOptions {
  std::filesystem::path executable;
  bool headless = true;
  // Hard limit on the life of the browser, counted from launch: when it ends
  // the process is killed and every pending and later call fails.
  std::chrono::milliseconds timeout{std::chrono::seconds(60)};
  // Empty: every request is blocked.
  BrowserRequestHandler serve;
};

class BrowserTab {
 public:
  virtual ~BrowserTab() = default;  // closes the tab
  // Starts loading `url`; a load the browser refuses at once (blocked,
  // unreachable, bad address) is an error with the browser's text.
  virtual Status navigate(std::string_view url) = 0;
  // Returns once the navigation started last has finished loading.
  virtual Status wait_until_navigated() = 0;
  // Evaluates a script expression in the page; with `await_promise` waits
  // for the promise it returns. The result is the value as JSON (null for
  // undefined); a thrown error or rejected promise is an error whose text is
  // the thrown value's text.
  virtual Result<Json> evaluate(std::string_view expression, bool await_promise) = 0;
  // Overrides the colour shown where the page paints no background of its
  // own (red, green, blue 0..255, alpha 0..1); alpha 0 prints such parts
  // transparent instead of white.
  virtual Status set_default_background_color(int red, int green, int blue, double alpha) = 0;
  // Prints the page to PDF. `params` are the printer settings
  // (paperWidth, paperHeight and marginTop..marginRight in inches,
  // printBackground, landscape, preferCSSPageSize, scale, pageRanges,
  // displayHeaderFooter, headerTemplate, footerTemplate) and go to the
  // browser as given. The PDF's bytes go to `sink` piece by piece, as the
  // browser hands them over, so a large one is never held whole; a failure
  // of the sink ends the print with its error.
  virtual Status print_to_pdf(const Json& params, const std::function<Status(std::string_view)>& sink) = 0;
};

class Browser {
 public:
  virtual ~Browser() = default;
  virtual Result<std::unique_ptr<BrowserTab>> new_tab() = 0;
  // The browser's process id (0 for a browser that has none).
  virtual int process_id() const = 0;
};

class HeadlessBrowser {
 public:
  virtual ~HeadlessBrowser() = default;
  // The layer's defaults: the browser executable, headless, the time-out.
  virtual Result<BrowserLaunchOptions> default_options() const = 0;
  virtual Result<std::unique_ptr<Browser>> launch(BrowserLaunchOptions options) = 0;
};

}  // namespace tesmora::platform
