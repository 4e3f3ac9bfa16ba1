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
  const std::string mark = std::to_string(++marks_);
  const Json arguments = Json::array({css, text, match_name(match), mark});
  failure_.clear();
  if (!eventually([&] { return page_.driver().execute(kMarkScript, arguments) == Json(true); })) {
    failure_ = "no " + css + " shows \"" + text + "\"";
    return false;
  }
  const std::string element = page_.driver().find_element("[data-test-target=\"" + mark + "\"]");
  if (element.empty()) {
    failure_ = "the driver found no marked " + css;
    return false;
  }
  page_.driver().click(element);
  if (const auto& error = page_.driver().last_error()) {
    failure_ = "clicking " + css + " \"" + text + "\": " + error->error + " " + error->message;
    return false;
  }
  return true;
}

bool PageDom::shows(const std::string& css, const std::string& text) {
  const Json arguments = Json::array({css, text});
  return eventually([&] {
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
  if (shown.is_array()) {
    for (const auto& text : shown) out.push_back(text.get<std::string>());
  }
  return out;
}

}  // namespace tesmora::e2e
