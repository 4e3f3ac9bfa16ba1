#include "app/run.h"

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "app/core_handlers.h"
#include "app/page_look.h"
#include "app/shell_config.h"
#include "core/app.h"
#include "util/exit_cleanup.h"

namespace tesmora::app {
namespace {

constexpr size_t kContextStackBytes = 8 * 1024 * 1024;

struct ContextJob {
  std::optional<platform::AppConfig> config;
  std::string error;
};

void* build_context(void* arg) {
  auto& job = *static_cast<ContextJob*>(arg);
  try {
    job.config = build_app_context();
  } catch (const std::exception& e) {
    job.error = e.what();
  } catch (...) {
    job.error = "unknown error";
  }
  return nullptr;
}

// The shell configuration is built on a thread of its own with a large stack
// and waited for; any failure there is fatal.
std::optional<platform::AppConfig> build_context_on_large_stack() {
  ContextJob job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, kContextStackBytes);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, &build_context, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
    return std::nullopt;
  }
  pthread_setname_np(thread, "app-context");
  pthread_join(thread, nullptr);
  if (!job.config) {
    std::fprintf(stderr, "error while creating the application context: %s\n", job.error.c_str());
    return std::nullopt;
  }
  return job.config;
}

constexpr int kFatalExit = 101;
// How long a quit waits for tasks that are about to end anyway (an answer
// being written, a loop noticing the stop).
constexpr std::chrono::milliseconds kExitGrace{250};

}  // namespace

int run(platform::Shell& shell, platform::Services services) {
  core::App app(shell, std::move(services));
  CoreHandlers handlers(app);
  auto config = build_context_on_large_stack();
  if (!config) return kFatalExit;
  // The window opens in the colour of the page's theme, before the page
  // (or the database) has said anything.
  if (app.services().folders) config->look = page_look_at_start(*app.services().folders);
  const int code = shell.run(*config, handlers);
  // Running work ends with the process: a quit does not wait for a long
  // export or fetch. What that work leaves (temporary files, helper
  // processes) is removed first; finished files were renamed into place
  // whole, so none is left half written.
  const bool restart = shell.restart_requested();
  const bool finish = shell.finish_tasks_at_exit();
  const auto grace = finish ? std::chrono::milliseconds::max() : kExitGrace;
  if (!app.runtime().stop(grace, finish) || restart) {
    exit_cleanup::run_all();
    std::fflush(nullptr);
    if (restart) shell.relaunch();
    std::_Exit(code);
  }
  return code;
}

}  // namespace tesmora::app
