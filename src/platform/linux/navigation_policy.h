#pragma once

// Where a window's web view may go: only to pages of our own scheme. A link
// the user opens in a new window (or clicks with Ctrl or Shift held) whose
// address is a web, mail or telephone link goes to the system's handler
// instead; every other navigation is refused.

#include <webkit2/webkit2.h>

namespace tesmora::platform::linux_backend {

// The "decide-policy" handler; `shell` is the GtkShell.
gboolean decide_policy_cb(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer shell);

}  // namespace tesmora::platform::linux_backend
