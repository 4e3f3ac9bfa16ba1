#include "util/json_depth.h"

#include <gtest/gtest.h>

#include <string>

namespace tesmora {
namespace {

TEST(JsonDepth, CountsOpenBracketsOutsideStrings) {
  struct Row {
    std::string text;
    int max_depth;
    bool within;
  };
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  const std::vector<Row> rows = {
      {"{}", 1, true},
      {"{\"a\":[1,{\"b\":[]}]}", 4, true},
      {"{\"a\":[1,{\"b\":[]}]}", 3, false},
      {"[[],[],[]]", 2, true},      // siblings do not add up
      {"\"[[[[[[\"", 1, true},      // brackets in a string
      {"[\"\\\"[[[[\"]", 1, true},  // an escaped quote does not end the string
      {"]]]][[", 2, true},          // stray closers do not buy depth
      {deep, kMaxJsonDepth, false},
      {std::string(kMaxJsonDepth, '{'), kMaxJsonDepth, true},
      {std::string(kMaxJsonDepth + 1, '{'), kMaxJsonDepth, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(json_depth_within(row.text, row.max_depth), row.within) << row.text.substr(0, 40);
  }
}

}  // namespace
}  // namespace tesmora
