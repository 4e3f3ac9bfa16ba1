#include "platform/linux/navigation_policy.h"

#include <string>
#include <string_view>

#include "platform/linux/gtk_shell.h"
#include "platform/page_scheme.h"

namespace tesmora::platform::linux_backend {
namespace {

bool is_own_page(std::string_view uri) {
  return uri.starts_with(platform::kPageOrigin) &&
         (uri.size() == platform::kPageOrigin.size() ||
          std::string_view("/?#").find(uri[platform::kPageOrigin.size()]) != std::string_view::npos);
}

// The user's wish to open a link outside: a new-window link clicked with
// the primary button and neither Meta nor Alt, or any link with Ctrl or Shift.
bool wants_outside(WebKitNavigationAction* action, bool new_window) {
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) return false;
  guint modifiers = webkit_navigation_action_get_modifiers(action);
  if (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) return true;
  return new_window && webkit_navigation_action_get_mouse_button(action) == 1 &&
         !(modifiers & (GDK_META_MASK | GDK_MOD1_MASK));
}

}  // namespace

gboolean decide_policy_cb(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer shell) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string target = uri ? uri : "";
  bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;

  if (!new_window && is_own_page(target)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  if (wants_outside(action, new_window)) static_cast<GtkShell*>(shell)->open_link(target);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace tesmora::platform::linux_backend
