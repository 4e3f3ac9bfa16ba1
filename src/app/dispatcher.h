#pragma once

// Hands each page call to its command: main-thread commands run at once on
// the calling (main) thread, every other command as one task on the runtime.
// Every call of a known command is answered exactly once, also when its body
// throws; no failure ends the process.

#include <span>

#include "app/command_table.h"
#include "core/app.h"
#include "platform/shell.h"

namespace tesmora::app {

// True when `invocation.command` names a command (it is then answered);
// false otherwise, leaving the answer to the caller.
bool dispatch_command(core::App& app, platform::Invocation invocation,
                      std::span<const CommandEntry> table = command_table());

// What the shell answers for a name that is no command.
void answer_not_found(const platform::Invocation& invocation);

}  // namespace tesmora::app
