// A protocol line or a page call as the program reads it: text within the
// nesting limit parses, copies and prints without harm; text beyond it is
// refused before parsing.

#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_target.h"
#include "util/json_depth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  if (!tesmora::json_depth_within(line)) return 0;
  const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(line, nullptr, false);
  if (parsed.is_discarded()) return 0;
  // What the driver and the dispatcher do with a call: copy its arguments
  // and write values back out.
  const nlohmann::ordered_json copy = parsed;
  FUZZ_CHECK(copy == parsed, "a copy differs");
  (void)copy.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  return 0;
}

std::vector<std::string> fuzz_seeds() {
  return {R"({"id":1,"cmd":"get_projects","args":{}})",
          R"({"id":"x","cmd":"update_step","args":{"a":[1,2,{"b":null}],"c":"\u00e9"}})",
          R"({"ctl":"second_instance","args":["--x"],"cwd":"/"})", std::string(120, '[') + std::string(120, ']')};
}
