#pragma once

// The page as a user meets it: elements found by the text they show, clicked
// through the driver as real pointer clicks, and waits on what the page
// itself shows rather than on time.

#include <string>
#include <vector>

#include "e2e/shell/page_driver.h"

namespace tesmora::e2e {

// How an element's text meets the wanted one.
enum class Match { Exact, Prefix, Contains };

class PageDom {
 public:
  explicit PageDom(PageDriver& page) : page_(page) {}

  // Waits for the first element matching `css` whose trimmed text (or, for
  // an icon button, its accessible label) meets `text`, and clicks it.
  // False when none appears or the click fails.
  bool click(const std::string& css, const std::string& text, Match match = Match::Exact);
  // Waits for the first element matching `css` and clicks it.
  bool click(const std::string& css) { return click(css, "", Match::Prefix); }
  // Waits until an element matching `css` shows exactly `text`.
  bool shows(const std::string& css, const std::string& text);
  // Waits until the function body returns true.
  bool until(const std::string& body) { return page_.wait_until(body); }
  // The trimmed texts of every element matching `css`, in document order.
  std::vector<std::string> texts(const std::string& css);
  // Why the last click failed, for the test's message.
  const std::string& failure() const { return failure_; }

 private:
  PageDriver& page_;
  int marks_ = 0;
  std::string failure_;
};

}  // namespace tesmora::e2e
