#pragma once

// The application handle: what commands, window events and background tasks
// reach the running program through. It holds the shell (windows, events,
// exit), the platform services, the asynchronous runtime and the registry of
// managed state, where start-up registers the one AppState.

#include <memory>
#include <mutex>
#include <string_view>

#include "core/runtime.h"
#include "platform/services.h"
#include "platform/shell.h"

namespace tesmora::core {

struct AppState;

class App {
 public:
  App(platform::Shell& shell, platform::Services services, std::size_t runtime_threads = Runtime::kMaxThreads);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  platform::Shell& shell() { return shell_; }
  const platform::Services& services() const { return services_; }
  Runtime& runtime() { return runtime_; }

  // Registers the state; only the first registration counts.
  void manage(std::shared_ptr<AppState> state);
  // The lookup by type: null while nothing is registered. Every caller
  // tolerates the absence (commands answer the shell's state error).
  std::shared_ptr<AppState> try_state() const;

  // Shorthands for the shell.
  Status emit(std::string_view event, const platform::Json& payload) { return shell_.emit(event, payload); }
  std::shared_ptr<platform::Window> window(std::string_view label) { return shell_.window(label); }
  void request_exit(int code) { shell_.request_exit(code); }

 private:
  platform::Shell& shell_;
  platform::Services services_;
  mutable std::mutex state_mutex_;
  std::shared_ptr<AppState> state_;
  // Last member: shut down first, so no task outlives what it borrows.
  Runtime runtime_;
};

}  // namespace tesmora::core
