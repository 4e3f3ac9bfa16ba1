/*
 * Turns finder and expression strings into scripts run in the page, and turns what they find into
 * real clicks, keys and pointer moves through the driver. Each script carries its own copy of the
 * helpers, so nothing has to be installed in the page and a reload loses nothing. Lookups that
 * wait poll with `eventually`, while `value` and `texts` read once. The actions share one retry
 * loop, which leaves its reason in `failure_`.
 */
#include "e2e/shell/page_ui.h"

namespace tesmora::e2e {
namespace {

// A raw string, so the backslashes in the patterns reach the script unchanged. `within` falls back
// to the document only when it is left out; an explicit null stays null.
constexpr const char* kHelpers = R"(
  const shown = (e) => !!e && e.getClientRects().length > 0;
  const byIds = (ids) => ids.split(/\s+/).map((id) => document.getElementById(id)).filter(Boolean)
    .map((e) => e.textContent.trim()).join(' ');
  const nameOf = (e) => {
    if (e.getAttribute('aria-label')) return e.getAttribute('aria-label').trim();
    if (e.getAttribute('aria-labelledby')) return byIds(e.getAttribute('aria-labelledby'));
    if (e.labels && e.labels.length > 0) return [...e.labels].map((l) => l.textContent.trim()).join(' ');
    return (e.innerText || '').trim();
  };
  // A `within` given as null (its own finder found nothing) finds nothing.
  const named = (selector, name, within = document) => !within ? null :
    [...within.querySelectorAll(selector)].find((e) => shown(e) && nameOf(e) === name) || null;
  const button = (name, within) => named('button, [role="button"], [role="menuitem"], [role="tab"]', name, within);
  const dialog = (name) => named('[role="dialog"], [role="alertdialog"]', name);
  const field = (name, within) => named('input, textarea, select, [role="combobox"], [role="searchbox"]', name, within);
  const meets = (found, t, match) =>
    match === 'exact' ? found === t : match === 'prefix' ? found.startsWith(t) : found.includes(t);
  // By text as written or, for an icon button, by its label; shown or not.
  const having = (selector, t, match = 'exact') => [...document.querySelectorAll(selector)].find((e) =>
    meets(e.textContent.trim(), t, match) || meets((e.getAttribute('aria-label') || '').trim(), t, match)) || null;
  const text = () => document.body.innerText;
  // A shown element whose own text, as written (before any case styling), is `t`.
  const showsText = (t) => [...document.querySelectorAll('body *')]
    .some((e) => e.childElementCount === 0 && shown(e) && e.textContent.trim() === t);
  const textsOf = (selector) => [...document.querySelectorAll(selector)].map((e) => e.textContent.trim());
  const reads = (selector, t) => textsOf(selector).includes(t);
)";

std::string with_helpers(const std::string& body) { return std::string(kHelpers) + body; }

}  // namespace

// JSON quoting escapes quotes, backslashes and line breaks, so a text such as say "hi" becomes
// "say \"hi\"" and cannot end the literal early.
std::string js(const std::string& text) { return Json(text).dump(); }

std::string PageUi::element_now(const std::string& finder) {
  // `|| null` turns the undefined of a `?.` chain or an empty `find` into null, which the object
  // check below rejects.
  Json value = driver_.execute(with_helpers("return (" + finder + ") || null;"));
  if (!value.is_object() || !value.contains(kWebElementKey)) return "";
  return value[kWebElementKey].get<std::string>();
}

std::string PageUi::element(const std::string& finder) {
  std::string found;
  // The result of the wait can be ignored: after a timeout the last try has left `found` empty.
  eventually([&] { return !(found = element_now(finder)).empty(); });
  return found;
}

bool PageUi::act(const std::string& finder, const std::function<void(const std::string&)>& action) {
  failure_ = "not found: " + finder;
  // Kept apart from the poll's own result, because the poll also stops on a refusal. Only a stale
  // element is tried again; another error ends the wait at once, with its message in `failure_`.
  bool done = false;
  eventually([&] {
    const std::string id = element_now(finder);
    if (id.empty()) return false;
    action(id);
    const auto& error = driver_.last_error();
    if (!error) {
      failure_.clear();
      done = true;
      return true;
    }
    failure_ = error->error + ": " + error->message + " (" + finder + ")";
    // The page drew the element anew after it was found: find it again.
    return error->error != "stale element reference";
  });
  return done;
}

bool PageUi::click(const std::string& finder) {
  return act(finder, [&](const std::string& id) { driver_.click(id); });
}

bool PageUi::click_closing_window(const std::string& finder) {
  if (click(finder)) return true;
  if (!driver_.last_error() || driver_.last_error()->error != "no such window") return false;
  // `act` recorded the vanished window as a failure, so the text is cleared to match the success
  // returned.
  failure_.clear();
  return true;
}

bool PageUi::type(const std::string& finder, const std::string& keys) {
  return act(finder, [&](const std::string& id) { driver_.send_keys(id, keys); });
}

bool PageUi::hover(const std::string& finder) {
  return act(finder, [&](const std::string& id) { driver_.hover(id); });
}

Json PageUi::value(const std::string& expression) {
  return driver_.execute(with_helpers("return (" + expression + ");"));
}

bool PageUi::wait_for(const std::string& expression) {
  // Only a real true counts: null, 1 or a non-empty string keeps the wait going.
  return eventually([&] { return value(expression) == Json(true); });
}

bool PageUi::shows(const std::string& text) { return wait_for("text().includes(" + js(text) + ")"); }

// Unlike the whole-page form, this compares the complete trimmed text and also matches elements
// that are not shown.
bool PageUi::shows(const std::string& css, const std::string& text) {
  return wait_for("reads(" + js(css) + ", " + js(text) + ")");
}

std::vector<std::string> PageUi::texts(const std::string& css) {
  const Json found = value("textsOf(" + js(css) + ")");
  std::vector<std::string> out;
  // An answer that is not a list gives an empty result.
  if (found.is_array()) {
    for (const auto& text : found) out.push_back(text.get<std::string>());
  }
  return out;
}

}  // namespace tesmora::e2e
