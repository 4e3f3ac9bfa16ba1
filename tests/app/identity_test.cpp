/*
 * Covers the names a device goes by: the cleaned host name, the trimmed machine id, and the label
 * that joins the two. `FixedIdentity` supplies the raw values, with nullopt for one that cannot be
 * had. Lengths are counted in Unicode scalar values, not in bytes.
 */
#include "core/identity.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/testing/fixed_identity.h"
#include "util/text.h"

namespace tesmora::app {
namespace {

using platform::testing::FixedIdentity;

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(HostName, IsCleanedIntoSingleBlankSeparatedWords) {
  // Some literals are split after a `\x` escape because the escape would otherwise swallow
  // following letters such as b, e and a. A name that is absent or not valid UTF-8 becomes
  // `unknown-pc`, while one with nothing left after cleaning becomes `device`. Runs of blanks
  // shrink before the cut: 63 letters, three blanks and `b` become 65 characters, and cutting at
  // 64 leaves the blank at the end.
  struct Case {
    std::optional<std::string> raw;
    std::string expected;
  } cases[] = {
      {"  alpha\tbeta  gamma", "alpha beta gamma"},
      {"alpha\xC2\xA0"
       "beta",
       "alpha beta"},                                  // no-break space
      {"alpha \xC2\xA0\x01 beta\r\n", "alpha beta"},   // runs of blanks and controls
      {std::string("alpha\0beta", 10), "alpha beta"},  // NUL
      {"alpha\x7F"
       "beta\xC2\x85"
       "gamma",
       "alpha beta gamma"},  // DEL, C1 NEL
      {"alpha\xE3\x80\x80"
       "beta",
       "alpha beta"},  // ideographic space
      {"W\xC3\xBCrfel-PC", "W\xC3\xBCrfel-PC"},
      {"", "device"},
      {"   \t ", "device"},
      {"\x01\x02\xC2\xA0", "device"},
      {std::nullopt, "unknown-pc"},
      {"bad\xFF"
       "name",
       "unknown-pc"},
      {"over\xC0\xAFlong", "unknown-pc"},
      {repeat("a", 70), repeat("a", 64)},
      {repeat("a", 64), repeat("a", 64)},
      {repeat("\xC3\xA9", 70), repeat("\xC3\xA9", 64)},   // cut by scalar values, not bytes
      {repeat("a", 63) + "   b", repeat("a", 63) + " "},  // the blank before the cut stays
  };
  for (const auto& c : cases) {
    FixedIdentity identity("guid", c.raw);
    EXPECT_EQ(core::get_host_name(identity), c.expected) << c.raw.value_or("<none>");
  }
}

TEST(HostName, ControlCharsBecomeBlanksAndNothingElseChanges) {
  // Each character is replaced by one blank, without merging or trimming: the second case holds
  // four characters in six bytes and gives four blanks. The no-break space is replaced too.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"a\tb\nc", "a b c"},
      {"\x1F\x7F\xC2\x9F\xC2\xA0", "    "},
      {"\xC3\xA9\xE3\x80\x80x", "\xC3\xA9\xE3\x80\x80x"},  // other whitespace is kept here
      {"  two  ", "  two  "},
  };
  for (const auto& c : cases) EXPECT_EQ(core::control_chars_to_spaces(c.in), c.out) << c.in;
}

TEST(MachineId, TrimsOrFallsBack) {
  // The id is trimmed of Unicode whitespace as well, not just of ASCII blanks.
  struct Case {
    std::optional<std::string> guid;
    std::string expected;
  } cases[] = {
      {"  6f1c2c4e-0000-4000-8000-00000000abcd\r\n", "6f1c2c4e-0000-4000-8000-00000000abcd"},
      {"\xE3\x80\x80id\xC2\xA0", "id"},
      {"   ", ""},  // present but blank: empty, not the fallback
      {std::nullopt, "unknown-device"},
  };
  for (const auto& c : cases) {
    FixedIdentity identity(c.guid, "host");
    EXPECT_EQ(core::get_machine_id(identity), c.expected);
  }
}

TEST(DeviceLabel, JoinsHostAndMachineAndCutsAt200) {
  EXPECT_EQ(core::device_label(FixedIdentity("abc", "  my\tpc ")), "my pc [abc]");
  EXPECT_EQ(core::device_label(FixedIdentity(std::nullopt, std::nullopt)), "unknown-pc [unknown-device]");

  std::string long_guid = repeat("x", 250);
  std::string label = core::device_label(FixedIdentity(long_guid, "pc"));
  // `pc [` takes 4 of the 200 characters, which leaves 196 for the id.
  EXPECT_EQ(label, "pc [" + repeat("x", 196));  // the closing bracket is cut off

  std::string host = repeat("\xC3\xA9", 64);
  label = core::device_label(FixedIdentity(repeat("y", 150), host));
  // 64 for the host, 2 for the blank and bracket, and 134 of the id make 200 characters, though
  // the é's take two bytes each.
  EXPECT_EQ(utf8_length(label), 200u);
  EXPECT_EQ(label, host + " [" + repeat("y", 134));
}

}  // namespace
}  // namespace tesmora::app
