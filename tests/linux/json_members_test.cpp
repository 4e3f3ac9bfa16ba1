// Protocol messages read in place: the members of an object as views of
// its text, whatever their values hold (nested objects, arrays, strings
// with escaped quotes and braces), and texts that are no objects refused.

#include "platform/linux/json_members.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tesmora::platform::linux_backend {
namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

TEST(JsonMembers, MembersAreTheirKeysAndTheTextsOfTheirValues) {
  struct Case {
    std::string text;
    bool ok;
    // What the visitor was given, also for refused texts: members read before the fault have
    // already been handed over. For `{"a":1,` that is `a` with `1`, followed by a false result.
    Members members;
  };
  // Values are compared as raw text. Blanks around a value are dropped but those inside it stay,
  // as in `[1, {"b": "]}"}, [2]]`, and an escaped key such as `k\"ey` keeps its backslash.
  const std::vector<Case> cases = {
      {R"({"id":7,"result":{"data":"QUJD","eof":true},"sessionId":"S1"})",
       true,
       {{"id", "7"}, {"result", R"({"data":"QUJD","eof":true})"}, {"sessionId", R"("S1")"}}},
      {R"( { "a" : [1, {"b": "]}"}, [2]] , "c":null } )", true, {{"a", R"([1, {"b": "]}"}, [2]])"}, {"c", "null"}}},
      {R"({"q":"say \"}\" and \\","n":-1.5e3})", true, {{"q", R"("say \"}\" and \\")"}, {"n", "-1.5e3"}}},
      {R"({"k\"ey":false})", true, {{R"(k\"ey)", "false"}}},
      {"{}", true, {}},
      {"[1,2]", false, {}},
      {R"({"a":1,)", false, {{"a", "1"}}},
      {R"({"a" 1})", false, {}},
      {R"({"a":"open})", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    Members seen;
    const bool ok = visit_json_members(c.text, [&](std::string_view key, std::string_view value) {
      // The views are copied into strings here, so the comparison below does not depend on them.
      seen.emplace_back(key, value);
      return true;
    });
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(seen, c.members) << c.text;
  }
}

TEST(JsonMembers, OneMemberAndPlainStrings) {
  // The long `data` value stands between the members looked up, so `sessionId` is found only by
  // stepping over all 100000 characters of it.
  const std::string answer = R"({"id":12,"result":{"base64Encoded":true,"data":")" + std::string(100000, 'A') +
                             R"(","eof":false},"sessionId":"AB"})";
  EXPECT_EQ(json_member(answer, "id"), "12");
  EXPECT_EQ(json_member(answer, "sessionId"), "\"AB\"");
  EXPECT_EQ(json_member(answer, "missing"), std::nullopt);
  const auto result = json_member(answer, "result");
  ASSERT_TRUE(result);
  // A member's value is itself a text to search, which is how nested members are reached: first
  // `result`, then `eof` within it.
  EXPECT_EQ(json_member(*result, "eof"), "false");
  const auto data = json_member(*result, "data");
  ASSERT_TRUE(data);
  EXPECT_EQ(plain_json_string(*data), std::string(100000, 'A'));
  // Nested members are not the object's own.
  EXPECT_EQ(json_member(answer, "eof"), std::nullopt);

  EXPECT_EQ(plain_json_string(R"("")"), "");
  // The quotes are stripped only from a string without escapes. One with a backslash, a number or
  // an unclosed string gives no value instead of a wrong one.
  EXPECT_EQ(plain_json_string(R"("a\/b")"), std::nullopt) << "escapes are for a parser";
  EXPECT_EQ(plain_json_string("12"), std::nullopt);
  EXPECT_EQ(plain_json_string(R"("open)"), std::nullopt);
}

}  // namespace
}  // namespace tesmora::platform::linux_backend
