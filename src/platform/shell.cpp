/*
 * Formats the refusal text: `foo` gives "Command foo not found".
 */
#include "platform/shell.h"

#include <fmt/format.h>

namespace tesmora::platform {

std::string command_not_found_text(std::string_view command) { return fmt::format("Command {} not found", command); }

}  // namespace tesmora::platform
