// tesmora-atspi-helper: reads the accessibility tree for the program from a
// process of its own. libatspi keeps one connection per process, which the
// program's own toolkit bridge (GTK's) uses too; queries from a second
// thread there would race it. One JSON request per line on standard input,
// one answer per line on standard output:
//   {"op":"at_point","x":X,"y":Y,"hint":{"known":true,"pid":P,"title":T,"menu":M,
//    "client":[X,Y,W,H],"frame_extents":[L,R,T,B]}}
//   {"op":"focused","hint":{...}}
// answered {"element":SNAPSHOT} (null when none) or {"error":TEXT}. It ends
// when its input ends.

#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/linux/atspi_accessibility.h"
#include "platform/linux/element_snapshot.h"

namespace {

using namespace tesmora::platform;
using namespace tesmora::platform::linux_backend;
using Json = nlohmann::json;

WindowHint hint_from(const Json& j) {
  WindowHint hint;
  if (!j.is_object()) return hint;
  hint.known = j.value("known", false);
  if (auto it = j.find("pid"); it != j.end() && it->is_number_integer()) hint.pid = it->get<long>();
  if (auto it = j.find("title"); it != j.end() && it->is_string()) hint.title = it->get<std::string>();
  hint.menu = j.value("menu", false);
  if (auto it = j.find("client"); it != j.end() && it->is_array() && it->size() == 4) {
    const Json& c = *it;
    if (c[0].is_number_integer() && c[1].is_number_integer() && c[2].is_number_integer() && c[3].is_number_integer())
      hint.client = ScreenRect{c[0].get<int>(), c[1].get<int>(), c[2].get<int>(), c[3].get<int>()};
  }
  if (auto it = j.find("frame_extents"); it != j.end() && it->is_array() && it->size() == 4) {
    std::array<long, 4> extents{};
    bool whole = true;
    for (std::size_t i = 0; i < 4; ++i) {
      whole = whole && (*it)[i].is_number_integer();
      if (whole) extents[i] = (*it)[i].get<long>();
    }
    if (whole) hint.frame_extents = extents;
  }
  return hint;
}

Json answer(AtspiTree& tree, const Json& request) {
  if (!request.is_object()) return {{"error", "malformed request"}};
  const std::string op = request.value("op", "");
  const WindowHint hint = hint_from(request.value("hint", Json()));
  Json element = nullptr;
  auto visit = [&](AutomationElement* e) {
    if (e) element = snapshot_of(*e);
  };
  tesmora::Status status = tesmora::err("unknown request");
  if (op == "at_point") {
    const Json& x = request.value("x", Json());
    const Json& y = request.value("y", Json());
    if (!x.is_number_integer() || !y.is_number_integer()) return {{"error", "malformed point"}};
    status = tree.element_at_point_in(x.get<int32_t>(), y.get<int32_t>(), hint, visit);
  } else if (op == "focused") {
    status = tree.focused_element_in(hint, visit);
  }
  if (!status) return {{"error", status.error()}};
  return {{"element", std::move(element)}};
}

}  // namespace

int main() {
  auto tree = make_atspi_tree();
  std::string line;
  while (std::getline(std::cin, line)) {
    // The requests come from the program that started this one; a line it
    // garbled is answered as malformed.
    Json request = Json::parse(line, nullptr, /*allow_exceptions=*/false);
    const Json reply = request.is_discarded() ? Json{{"error", "malformed request"}} : answer(*tree, request);
    std::cout << reply.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n' << std::flush;
  }
  return 0;
}
