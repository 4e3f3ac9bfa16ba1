/*
 * Decides which window may call which service operation and which URLs may be opened. Grants are
 * written per window and turned round once into a table keyed by operation, the form in which a
 * call is checked. The checks take that table as a parameter and match window labels and URLs with
 * the same glob_match.
 */
#include "app/page_permissions.h"

#include <fmt/format.h>

namespace tesmora::app {
namespace {

struct Grant {
  std::vector<std::string> windows;
  std::vector<std::string> operations;
};

// What the page calls: "main" finds, shows, raises and hides windows for a
// recording, follows events, shows the version, checks for updates, opens
// file dialogs and links; "widget" places and drags itself and follows events.
const std::vector<Grant>& grants() {
  static const std::vector<Grant> kGrants{
      {{"main"},
       {"plugin:window|get_all_windows", "plugin:window|show", "plugin:window|set_always_on_top", "plugin:window|hide",
        "plugin:event|listen", "plugin:event|unlisten", "plugin:app|version", "plugin:app|name", "plugin:updater|check",
        "plugin:updater|download_and_install", "plugin:dialog|open", "plugin:dialog|save", "plugin:opener|open_url"}},
      {{"widget"},
       {"plugin:window|primary_monitor", "plugin:window|set_position", "plugin:window|start_dragging",
        "plugin:event|listen", "plugin:event|unlisten"}},
  };
  return kGrants;
}

PermissionTable build_table() {
  PermissionTable table;
  for (const auto& grant : grants()) {
    for (const auto& op : grant.operations) {
      // The list is made on first use and later grants append to it: "plugin:event|listen" ends up
      // with "main" and "widget".
      auto& windows = table.allowed[op];
      windows.insert(windows.end(), grant.windows.begin(), grant.windows.end());
    }
  }
  table.opener_url_scope = {"mailto:*", "tel:*", "http://*", "https://*"};
  return table;
}

}  // namespace

const PermissionTable& page_permissions() {
  static const PermissionTable kTable = build_table();
  return kTable;
}

bool glob_match(std::string_view pattern, std::string_view text) {
  // Greedy match with backtracking to the last "*".
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    // Tested before the literal, so a "*" in the pattern is a wildcard even where the text has one
    // too. It stands for nothing at first.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // Mismatch after a star: the star takes one more character and the rest is tried again. With
      // "a*bc" on "abbc" the first try fails at the second "b", `resume` goes from 1 to 2, and
      // "bc" then matches to the end.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing stars were skipped as standing for nothing, so "tel:*" matches "tel:"; any other
  // pattern left over means no match.
  return p == pattern.size();
}

bool is_service_operation(std::string_view command) { return command.starts_with("plugin:"); }

Status authorize_service_call(const PermissionTable& table, std::string_view command, std::string_view window_label,
                              bool local_origin) {
  if (!is_service_operation(command)) return {};
  auto refused = [&] { return err(fmt::format("Command {} not allowed by ACL", command)); };
  if (!local_origin) return refused();
  auto entry = table.allowed.find(command);
  if (entry == table.allowed.end()) return refused();
  for (const auto& pattern : entry->second) {
    if (glob_match(pattern, window_label)) return {};
  }
  return refused();
}

Status check_opener_url(const PermissionTable& table, std::string_view url, const std::optional<std::string>& with) {
  if (!with) {
    for (const auto& pattern : table.opener_url_scope) {
      if (glob_match(pattern, url)) return {};
    }
    return err(fmt::format("Not allowed to open url {}", url));
  }
  return err(fmt::format("Not allowed to open url {} with {}", url, *with));
}

}  // namespace tesmora::app
