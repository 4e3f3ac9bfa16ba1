/*
 * Passes the shell's callbacks on to the free functions of this namespace, adding the one App they
 * work on; only command dispatch makes a choice of its own.
 */
#include "app/core_handlers.h"

#include "app/dispatcher.h"
#include "app/page_permissions.h"
#include "app/setup_app.h"
#include "app/window_events.h"

namespace tesmora::app {

Status CoreHandlers::setup(platform::Shell&) { return setup_app(app_); }

void CoreHandlers::on_window_event(platform::Window& window, platform::WindowEvent& event) {
  app::on_window_event(app_, window, event);
}

void CoreHandlers::dispatch_command(platform::Invocation invocation) {
  // The not-found answer needs the call, which a handled call has moved on.
  platform::Invocation unknown{invocation.command, {}, {}, invocation.reply};
  // The prefix alone picks the table, so a service operation missing from its table is answered as
  // not found without a look among the program's commands.
  const auto table = app::is_service_operation(unknown.command) ? service_operation_table() : command_table();
  if (!app::dispatch_command(app_, std::move(invocation), table)) answer_not_found(unknown);
}

void CoreHandlers::on_second_instance(const std::vector<std::string>& args, const std::string& cwd) {
  app::on_second_instance(app_, args, cwd);
}

}  // namespace tesmora::app
