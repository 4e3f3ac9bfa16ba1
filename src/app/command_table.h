#pragma once

// The complete set of commands the page can call, in one table: each name,
// whether it is answered on the main thread or by a task on the runtime, and
// its body. A command whose body is not built yet has no handler and answers
// "Not implemented yet: " followed by its name.

#include <span>
#include <string_view>

#include "core/call.h"

namespace tesmora::app {

enum class Runs { MainThread, Task };

using CommandHandler = Result<core::Json> (*)(core::Call&);

struct CommandEntry {
  std::string_view name;
  Runs runs;
  CommandHandler handler;  // nullptr: not built yet
};

// Sorted by name; names are unique.
std::span<const CommandEntry> command_table();
// The shell's service operations ("plugin:updater|...") that the core runs
// once the permission table has let them through; sorted likewise.
std::span<const CommandEntry> service_operation_table();

// Exact, case-sensitive match over the whole name; nullptr for no command.
// `table` must be sorted by name.
const CommandEntry* find_command(std::span<const CommandEntry> table, std::string_view name);
inline const CommandEntry* find_command(std::string_view name) { return find_command(command_table(), name); }

inline constexpr std::string_view kNotImplementedPrefix = "Not implemented yet: ";

}  // namespace tesmora::app
