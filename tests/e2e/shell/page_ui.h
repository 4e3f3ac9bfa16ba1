#pragma once

// The user's hand on the page of one program window: finds controls the way
// a user names them (their label or text), and clicks and types through the
// driver, so the page gets real input events.
//
// Finders are script expressions over a few helpers defined for every call:
//   named(selector, name[, within]): the first shown element matching
//     `selector` whose accessible name (aria-label, aria-labelledby, label,
//     else its text) is `name`;
//   button(name[, within]), dialog(name), field(name[, within]);
//   having(selector, text[, match]): the first element matching `selector`
//     whose trimmed text, or else its aria-label, meets `text`; `match` is
//     'exact' (the default), 'prefix' or 'contains';
//   text(): the shown text of the whole page;
//   showsText(t): a shown element reads `t` as written (before case styling);
//   reads(selector, t): an element matching `selector` reads exactly `t`;
//   textsOf(selector): the trimmed texts of every element matching it.
//
// An action finds its element again when the page draws it anew between the
// finding and the action (a list refreshed as it loads).

#include <functional>
#include <string>
#include <vector>

#include "e2e/shell/page_driver.h"

namespace tesmora::e2e {

class PageUi {
 public:
  explicit PageUi(WebDriverSession& driver) : driver_(driver) {}

  // Waits until `finder` yields an element; its reference, "" when it never
  // did.
  std::string element(const std::string& finder);
  // Finds, then clicks or types; false when the element never appeared or
  // the driver refused.
  bool click(const std::string& finder);
  // A click that closes the element's own window: the driver answers that
  // the window is gone, which is the success here.
  bool click_closing_window(const std::string& finder);
  bool type(const std::string& finder, const std::string& keys);
  // Moves the pointer onto the element.
  bool hover(const std::string& finder);
  // Evaluates an expression (with the helpers) once.
  Json value(const std::string& expression);
  // Waits until the expression is true.
  bool wait_for(const std::string& expression);
  // Waits until the page shows `text` somewhere.
  bool shows(const std::string& text);
  // Waits until an element matching `css` reads exactly `text`.
  bool shows(const std::string& css, const std::string& text);
  // The trimmed texts of every element matching `css`, in document order.
  std::vector<std::string> texts(const std::string& css);
  // Why the last click, type or hover failed.
  const std::string& failure() const { return failure_; }

 private:
  // The finder's element now, "" when there is none.
  std::string element_now(const std::string& finder);
  bool act(const std::string& finder, const std::function<void(const std::string&)>& action);

  WebDriverSession& driver_;
  std::string failure_;
};

// Key codes for `type`.
inline constexpr const char* kEnter = "\uE007";
inline constexpr const char* kSpace = "\uE00D";
inline constexpr const char* kArrowDown = "\uE015";
inline constexpr const char* kArrowUp = "\uE013";

// A script string literal of `text`, for building finders.
std::string js(const std::string& text);

}  // namespace tesmora::e2e
