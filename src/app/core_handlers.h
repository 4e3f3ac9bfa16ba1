#pragma once

// The core's handlers as the shell calls them.

#include "core/app.h"
#include "platform/shell.h"

namespace tesmora::app {

class CoreHandlers final : public platform::ShellHandlers {
 public:
  explicit CoreHandlers(core::App& app) : app_(app) {}

  Status setup(platform::Shell& shell) override;
  void on_window_event(platform::Window& window, platform::WindowEvent& event) override;
  // A name that is no command is answered "Command {name} not found".
  void dispatch_command(platform::Invocation invocation) override;
  void on_second_instance(const std::vector<std::string>& args, const std::string& cwd) override;

 private:
  core::App& app_;
};

}  // namespace tesmora::app
