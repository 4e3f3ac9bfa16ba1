/*
 * Checks base64_encode and base64_decode against fixed answers and against each other. One table
 * is run in both directions, prefixes of a longer byte string are encoded and decoded back, and
 * malformed text must give a failed result with an exact message.
 */
#include "util/base64.h"

#include <gtest/gtest.h>

namespace tesmora {
namespace {

TEST(Base64, KnownAnswersBothWays) {
  struct Case {
    const char* bytes;
    const char* text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xff\xfe>?", "//4+Pw=="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base64_encode(c.bytes), c.text) << c.bytes;
    auto decoded = base64_decode(c.text);
    ASSERT_TRUE(decoded.ok()) << c.text << ": " << decoded.error();
    EXPECT_EQ(*decoded, c.bytes);
  }
}

TEST(Base64, EveryByteValueRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // 37 leaves 1 when divided by 3, so successive lengths 0, 37 and 74 end in no padding, two
  // equals signs and one, and the pattern then repeats.
  for (std::size_t len = 0; len <= all.size(); len += 37) {
    auto decoded = base64_decode(base64_encode(all.substr(0, len)));
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(*decoded, all.substr(0, len));
  }
}

TEST(Base64, RefusesMalformedTextWithTheDecoderMessage) {
  struct Case {
    const char* text;
    // The messages give a byte's decimal value and its zero-based position. In "Zh==" the h is
    // byte 104 at offset 1; it stands for 33, whose low four bits are not all zero and belong to
    // no output byte, while the g of "Zg==" stands for 32 and leaves none over.
    const char* error;
  } cases[] = {
      {"Zg", "Invalid padding"},
      {"Zg=", "Invalid padding"},
      {"Zm9vYg", "Invalid padding"},
      {"Zm9vY", "Invalid input length: 5"},
      {"Zh==", "Invalid last symbol 104, offset 1."},
      {"Zm9=", "Invalid last symbol 57, offset 2."},
      {"Zm9v Yg==", "Invalid symbol 32, offset 4."},
      {"Zm9v\n", "Invalid symbol 10, offset 4."},
      {"Z===", "Invalid symbol 61, offset 1."},
      {"Zg=a", "Invalid symbol 61, offset 2."},
      {"Zg==Zg==", "Invalid symbol 61, offset 2."},
      {"Zm8=,Zg==", "Invalid symbol 61, offset 3."},
      {"Zm-v", "Invalid symbol 45, offset 2."},
  };
  for (const auto& c : cases) {
    auto decoded = base64_decode(c.text);
    ASSERT_FALSE(decoded.ok()) << c.text;
    EXPECT_EQ(decoded.error(), c.error) << c.text;
  }
}

}  // namespace
}  // namespace tesmora
