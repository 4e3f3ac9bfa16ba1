#pragma once

// Which of the shell's own service operations ("plugin:<service>|<operation>")
// the page may call from which window. Each window is granted only what the
// page calls from it; everything else is refused. The program's own commands
// are not checked here.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace tesmora::app {

struct PermissionTable {
  // Operation key -> the window-label patterns it is granted to.
  std::map<std::string, std::vector<std::string>, std::less<>> allowed;
  // URL patterns the opener may hand to the system.
  std::vector<std::string> opener_url_scope;
};

// The built-in table.
const PermissionTable& page_permissions();

// "*" stands for any run of characters; the whole text must match.
bool glob_match(std::string_view pattern, std::string_view text);

bool is_service_operation(std::string_view command);

// Ok for the program's own commands; for a service operation ok only when it
// is granted to the calling window and the page is our own (local) content,
// else "Command <key> not allowed by ACL".
Status authorize_service_call(const PermissionTable& table, std::string_view command, std::string_view window_label,
                              bool local_origin);

// The opener's check: the URL must match a pattern of the scope and no
// program may be named; else "Not allowed to open url <url>[ with <program>]".
Status check_opener_url(const PermissionTable& table, std::string_view url, const std::optional<std::string>& with);

}  // namespace tesmora::app
