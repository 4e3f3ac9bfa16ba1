/*
 * Finds page elements by their visible text or label and clicks them through the driver. A script
 * picks the element and marks it with an attribute, the driver finds that mark by CSS and then
 * clicks, so the search and the click are separate round trips. Clicking and waiting for a text
 * are retried until they succeed or time runs out, while reading texts happens once.
 */
#include "e2e/shell/page_dom.h"

namespace tesmora::e2e {
namespace {

// Marks the first matching element with a data attribute the driver can
// then find by CSS.
constexpr const char* kMarkScript = R"(
  const [css, text, match, mark] = arguments;
  const meets = (shown) =>
    match === 'exact' ? shown === text : match === 'prefix' ? shown.startsWith(text) : shown.includes(text);
  const found = [...document.querySelectorAll(css)].find((element) =>
    meets(element.textContent.trim()) || meets((element.getAttribute('aria-label') || '').trim()));
  if (!found) return false;
  found.setAttribute('data-test-target', mark);
  return true;
)";

// These words must stay the ones kMarkScript compares with; it treats any other word as
// "contains".
const char* match_name(Match match) {
  switch (match) {
    case Match::Exact: return "exact";
    case Match::Prefix: return "prefix";
    case Match::Contains: return "contains";
  }
  return "exact";
}

}  // namespace

bool PageDom::click(const std::string& css, const std::string& text, Match match) {
  // Set in advance, so it is the message left when the wait runs out without a match.
  failure_ = "no " + css + " shows \"" + text + "\"";
  bool clicked = false;
  // The page may draw the element again between marking and clicking (a list
  // refreshed as it loads): then the mark is gone and the search starts over.
  eventually([&] {
    // A new number on each try keeps a mark left by an earlier try or click from being found
    // again.
    const std::string mark = std::to_string(++marks_);
    if (page_.driver().execute(kMarkScript, Json::array({css, text, match_name(match), mark})) != Json(true)) {
      return false;
    }
    const std::string element = page_.driver().find_element("[data-test-target=\"" + mark + "\"]");
    if (element.empty()) return false;
    page_.driver().click(element);
    const auto& error = page_.driver().last_error();
    if (error && error->error == "stale element reference") return false;
    // Any other error ends the wait at once: returning true stops the retries, while clicked stays
    // false.
    if (error) {
      failure_ = "clicking " + css + " \"" + text + "\": " + error->error + " " + error->message;
    } else {
      failure_.clear();
      clicked = true;
    }
    return true;
  });
  return clicked;
}

bool PageDom::shows(const std::string& css, const std::string& text) {
  const Json arguments = Json::array({css, text});
  return eventually([&] {
    // The texts travel as script arguments, so quotes in them need no escaping.
    return page_.driver().execute(
               "const [css, text] = arguments;"
               "return [...document.querySelectorAll(css)].some((e) => e.textContent.trim() === text);",
               arguments) == Json(true);
  });
}

std::vector<std::string> PageDom::texts(const std::string& css) {
  Json shown = page_.driver().execute(
      "return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent.trim());", Json::array({css}));
  std::vector<std::string> out;
  // A script that fails or returns no array gives an empty list, the same as no match.
  if (shown.is_array()) {
    for (const auto& text : shown) out.push_back(text.get<std::string>());
  }
  return out;
}

}  // namespace tesmora::e2e
