/*
 * Checks that percent_decode turns whole escapes into bytes and leaves incomplete or non-hex ones
 * as they stand, and that encoded text decodes back to itself.
 */
#include "util/percent_encoding.h"

#include <gtest/gtest.h>

#include <vector>

namespace tesmora {
namespace {

TEST(PercentEncoding, DecodesEscapesAndKeepsBrokenOnes) {
  struct Case {
    const char* in;
    // A std::string, since the expected result of %00 is one zero byte, which a C string would
    // show as empty.
    std::string out;
  };
  const std::vector<Case> cases{
      {"favicon%2Epng", "favicon.png"}, {"%2fa%2Fb", "/a/b"}, {"a%20b", "a b"},
      {"%C3%A9", "\xC3\xA9"},           {"100%", "100%"},     {"%zz%4", "%zz%4"},
      {"%00", std::string(1, '\0')},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.in), c.out) << c.in;
}

TEST(PercentEncoding, EncodesLikeEncodeUriComponent) {
  EXPECT_EQ(percent_encode_component("/a b/c:d?e#f&g"), "%2Fa%20b%2Fc%3Ad%3Fe%23f%26g");
  EXPECT_EQ(percent_encode_component("A-z_0.9!~*'()"), "A-z_0.9!~*'()");
  EXPECT_EQ(percent_decode(percent_encode_component("/tmp/é x%.png")), "/tmp/é x%.png");
}

}  // namespace
}  // namespace tesmora
