#pragma once

// The shell's own service operations the page calls ("plugin:...|..."), once
// the permission table has let the call through: window operations, event
// listeners, the application's version and name, file dialogs and the opener.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/dialogs.h"
#include "platform/link_opener.h"
#include "platform/shell.h"

namespace tesmora::platform::linux_backend {

class GtkShell;
class ShellWindow;

class ServiceOperations {
 public:
  ServiceOperations(GtkShell& shell, std::shared_ptr<Dialogs> dialogs, std::shared_ptr<LinkOpener> opener);

  // Main thread. Answers through the reply, at once or later (dialogs).
  void run(ShellWindow& caller, const std::string& command, const Json& args, std::shared_ptr<Reply> reply);

 private:
  using Operation = std::function<void(ShellWindow&, const Json&, std::shared_ptr<Reply>)>;
  void add_window_operations();
  void add_other_operations();
  Result<std::shared_ptr<ShellWindow>> target(ShellWindow& caller, const Json& args);

  GtkShell& shell_;
  std::shared_ptr<Dialogs> dialogs_;
  std::shared_ptr<LinkOpener> opener_;
  std::map<std::string, Operation, std::less<>> operations_;
  std::string current_;  // the command being run, for argument errors
};

}  // namespace tesmora::platform::linux_backend
