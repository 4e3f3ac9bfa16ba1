/*
 * Shares one recorder state between the input hook thread and the initialization, and turns an
 * exception from the latter into the Status the shell gets.
 */
#include "app/setup_app.h"

#include <exception>

#include "app/initialize_app.h"
#include "app/startup_hooks.h"

namespace tesmora::app {

Status setup_app(core::App& app) {
  auto recorder = std::make_shared<recorder::RecorderShared>();
  TRY(spawn_input_hook_thread(app, recorder));
  try {
    return app.runtime().block_on([&app, recorder] { return initialize_app(app, recorder); });
  } catch (const std::exception& e) {
    return err(e.what());
  } catch (...) {
    return err("unknown error");
  }
}

}  // namespace tesmora::app
