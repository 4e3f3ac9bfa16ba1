/*
 * Checks the rules that decide which service commands a page may call. A decision depends on the
 * command, the window label and whether the page is local, and it comes back as a status whose
 * error text is compared word for word. The url check for the opener and the glob matcher are
 * tested separately. The tests only read the table from page_permissions(), so they don't depend
 * on their order.
 */
#include "app/page_permissions.h"
#include "platform/shell.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tesmora::app {
namespace {

// A row fixes one decision. The label "mai" is refused although "main" starts with it, so a label
// has to match whole, and the bare "plugin:" is refused instead of passing like a name without
// that prefix.
TEST(PagePermissions, GrantsEachWindowWhatItsPageCalls) {
  const auto& table = page_permissions();
  struct Case {
    const char* command;
    const char* window;
    bool local;
    bool allowed;
  };
  const std::vector<Case> cases{
      // The recording toggle of "main" finds, shows, raises the widget and hides itself.
      {"plugin:window|get_all_windows", "main", true, true},
      {"plugin:window|show", "main", true, true},
      {"plugin:window|set_always_on_top", "main", true, true},
      {"plugin:window|hide", "main", true, true},
      {"plugin:event|listen", "main", true, true},
      {"plugin:event|unlisten", "main", true, true},
      {"plugin:app|version", "main", true, true},
      {"plugin:updater|check", "main", true, true},
      {"plugin:updater|download_and_install", "main", true, true},
      {"plugin:dialog|open", "main", true, true},
      {"plugin:dialog|save", "main", true, true},
      {"plugin:opener|open_url", "main", true, true},
      // The widget places and drags itself and follows events.
      {"plugin:window|primary_monitor", "widget", true, true},
      {"plugin:window|set_position", "widget", true, true},
      {"plugin:window|start_dragging", "widget", true, true},
      {"plugin:event|listen", "widget", true, true},
      // Granted to neither window.
      {"plugin:window|set_size", "main", true, false},
      {"plugin:window|set_size", "widget", true, false},
      {"plugin:window|close", "main", true, false},
      {"plugin:window|set_focus", "widget", true, false},
      {"plugin:webview|create_webview_window", "main", true, false},
      {"plugin:opener|open_path", "main", true, false},
      {"plugin:event|emit", "main", true, false},
      {"plugin:autostart|enable", "main", true, false},
      // The widget gets less than "main".
      {"plugin:window|hide", "widget", true, false},
      {"plugin:dialog|open", "widget", true, false},
      {"plugin:updater|check", "widget", true, false},
      {"plugin:window|set_position", "main", true, false},
      // Other windows and other pages get nothing.
      {"plugin:app|version", "other", true, false},
      {"plugin:app|version", "mai", true, false},
      {"plugin:app|version", "main", false, false},
      {"plugin:", "main", true, false},
  };
  for (const auto& c : cases) {
    auto status = authorize_service_call(table, c.command, c.window, c.local);
    EXPECT_EQ(status.ok(), c.allowed) << c.command << " from " << c.window;
    // The refusal text names the command but not the window, so the same text is expected for
    // "main" and "widget".
    if (!c.allowed) {
      EXPECT_EQ(status.error(), std::string("Command ") + c.command + " not allowed by ACL");
    }
  }
}

// Names without the "plugin:" prefix pass even from a window and a non-local page that the table
// gives nothing. A pass here does not say that the command exists.
TEST(PagePermissions, TheProgramsOwnCommandsAreNotChecked) {
  for (const char* command : {"get_projects", "capture_manual_step", "stop_recording", "no_such_command"}) {
    EXPECT_TRUE(authorize_service_call(page_permissions(), command, "widget", true).ok()) << command;
    EXPECT_TRUE(authorize_service_call(page_permissions(), command, "anything", false).ok()) << command;
  }
}

TEST(PagePermissions, TheOpenerTakesOnlyWebMailAndTelephoneLinks) {
  struct Case {
    const char* url;
    std::optional<std::string> with;
    const char* error;  // null when allowed
  };
  const std::vector<Case> cases{
      {"https://tesmora.example/docs", std::nullopt, nullptr},
      {"http://example.com", std::nullopt, nullptr},
      {"mailto:help@example.com", std::nullopt, nullptr},
      {"tel:+31201234567", std::nullopt, nullptr},
      {"file:///etc/passwd", std::nullopt, "Not allowed to open url file:///etc/passwd"},
      {"javascript:alert(1)", std::nullopt, "Not allowed to open url javascript:alert(1)"},
      {"HTTPS://example.com", std::nullopt, "Not allowed to open url HTTPS://example.com"},
      {"https://example.com", "firefox", "Not allowed to open url https://example.com with firefox"},
  };
  for (const auto& c : cases) {
    auto status = check_opener_url(page_permissions(), c.url, c.with);
    if (!c.error) {
      EXPECT_TRUE(status.ok()) << c.url;
    } else {
      // ASSERT, because the error is read next and a status that is ok has none to compare.
      ASSERT_FALSE(status.ok()) << c.url;
      EXPECT_EQ(status.error(), c.error);
    }
  }
}

// A star takes a run of characters, which may be empty. "a*b*c" fits "axxbyyc" with the runs "xx"
// and "yy", but not "axxbyy", where no "c" is left for the end. "*.x" fits "a.x.x" only if the
// star takes "a.x" and does not stop at the first ".x".
TEST(PagePermissions, GlobsMatchTheWholeText) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  const std::vector<Case> cases{
      {"main", "main", true},     {"main", "main2", false},   {"*", "", true},        {"http://*", "http://", true},
      {"a*b*c", "axxbyyc", true}, {"a*b*c", "axxbyy", false}, {"*.x", "a.x.x", true}, {"tel:*", "te:1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

// The whole name stays in the text, prefix included.
TEST(PagePermissions, UnknownNamesHaveTheirOwnText) {
  EXPECT_EQ(platform::command_not_found_text("plugin:updater|check"), "Command plugin:updater|check not found");
}

}  // namespace
}  // namespace tesmora::app
