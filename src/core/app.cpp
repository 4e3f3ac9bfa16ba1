/*
 * Constructs and shuts down the application handle, and guards its state slot with a mutex so that
 * registration and lookup can run on different threads.
 */
#include "core/app.h"

#include "core/state.h"

namespace tesmora::core {

App::App(platform::Shell& shell, platform::Services services, std::size_t runtime_threads)
    : shell_(shell), services_(std::move(services)), runtime_(runtime_threads) {}

App::~App() { runtime_.shutdown(); }

void App::manage(std::shared_ptr<AppState> state) {
  std::lock_guard lock(state_mutex_);
  if (!state_) state_ = std::move(state);
}

std::shared_ptr<AppState> App::try_state() const {
  std::lock_guard lock(state_mutex_);
  // The returned copy shares ownership, so the state outlives the lock.
  return state_;
}

}  // namespace tesmora::core
