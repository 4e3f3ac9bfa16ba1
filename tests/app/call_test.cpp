/*
 * Pins down how a command reads its arguments and the application state through `core::Call`,
 * including the exact error texts. `outcome` turns a reader's result into one string, so readers
 * of different types fit in one table of expected answers. The readers treat a missing key, a null
 * and a value of the wrong type differently, and the optional ones accept the first two as absent.
 * The last test follows one call across the start of the core.
 */
#include "core/call.h"

#include <gtest/gtest.h>

#include "support/core_harness.h"

namespace tesmora::app {
namespace {

using test::Json;

template <typename T>
struct IsOptional : std::false_type {};
// Chosen for optional results, so that `outcome` can tell an empty optional from a value.
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Reads `key` of `args` with `read` and gives the value as JSON or the error.
template <typename Read>
std::string outcome(Read read) {
  auto r = read();
  if (!r.ok()) return "error: " + r.error();
  // `value()` may give a reference, so decay strips it before the type is matched. The branch has
  // to be `if constexpr`: dereferencing a plain bool or number would not compile.
  if constexpr (IsOptional<std::decay_t<decltype(r.value())>>::value) {
    return r.value() ? core::Json(*r.value()).dump() : "absent";
  } else {
    return core::Json(r.value()).dump();
  }
}

TEST(CallArguments, ReadersByKeyAndShape) {
  test::CoreHarness core;
  // `big` is above 2147483647, the largest 32-bit integer, and so fails by range and not by type.
  // `o` reads as an object because it nests a key with its value, while `a`, `sl` and `mixed` read
  // as arrays.
  const core::Json args = {{"s", "text"}, {"n", nullptr},    {"b", true},   {"i", -7},          {"big", 3000000000LL},
                           {"f", 2.5},    {"o", {{"k", 1}}}, {"a", {1, 2}}, {"sl", {"x", "y"}}, {"mixed", {"x", 1}}};
  core::Call call(*core.app, "cmd", args, "main");
  const std::string bad = "error: invalid args `";
  struct Case {
    std::string got;
    std::string expected;
  };
  // Each reader runs while this list is built, before the first comparison. Items are counted from
  // 0, so the integer in `mixed`, its second element, is reported as item 1. An integer is
  // accepted as a number and comes out as -7.0, but 2.5 is refused as a 32-bit integer. Null is an
  // error for a required reader, `value` included.
  const std::vector<Case> cases = {
      {outcome([&] { return call.string("s"); }), "\"text\""},
      {outcome([&] { return call.string("missing"); }), bad + "missing` for command `cmd`: missing required key"},
      {outcome([&] { return call.string("n"); }), bad + "n` for command `cmd`: expected a string, got null"},
      {outcome([&] { return call.string("i"); }), bad + "i` for command `cmd`: expected a string, got an integer"},
      {outcome([&] { return call.optional_string("s"); }), "\"text\""},
      {outcome([&] { return call.optional_string("missing"); }), "absent"},
      {outcome([&] { return call.optional_string("n"); }), "absent"},
      {outcome([&] { return call.optional_string("b"); }),
       bad + "b` for command `cmd`: expected a string, got a boolean"},
      {outcome([&] { return call.boolean("b"); }), "true"},
      {outcome([&] { return call.boolean("s"); }), bad + "s` for command `cmd`: expected a boolean, got a string"},
      {outcome([&] { return call.optional_boolean("n"); }), "absent"},
      {outcome([&] { return call.int32("i"); }), "-7"},
      {outcome([&] { return call.int32("big"); }),
       bad + "big` for command `cmd`: 3000000000 is out of the range of a 32-bit integer"},
      {outcome([&] { return call.int32("f"); }),
       bad + "f` for command `cmd`: expected a 32-bit integer, got a floating-point number"},
      {outcome([&] { return call.optional_int32("missing"); }), "absent"},
      {outcome([&] { return call.number("f"); }), "2.5"},
      {outcome([&] { return call.number("i"); }), "-7.0"},
      {outcome([&] { return call.optional_number("s"); }),
       bad + "s` for command `cmd`: expected a number, got a string"},
      {outcome([&] { return call.object("o"); }), R"({"k":1})"},
      {outcome([&] { return call.object("a"); }), bad + "a` for command `cmd`: expected an object, got an array"},
      {outcome([&] { return call.optional_object("n"); }), "absent"},
      {outcome([&] { return call.array("a"); }), "[1,2]"},
      {outcome([&] { return call.optional_array("o"); }),
       bad + "o` for command `cmd`: expected an array, got an object"},
      {outcome([&] { return call.string_list("sl"); }), R"(["x","y"])"},
      {outcome([&] { return call.string_list("mixed"); }),
       bad + "mixed` for command `cmd`: item 1: expected a string, got an integer"},
      {outcome([&] { return call.optional_string_list("missing"); }), "absent"},
      {outcome([&] { return call.value("o"); }), R"({"k":1})"},
      {outcome([&] { return call.value("n"); }), bad + "n` for command `cmd`: expected a value, got null"},
  };
  // The index is printed because the strings alone do not say which reader gave them.
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;
}

TEST(CallArguments, ArgumentsThatAreNoObjectHaveNoKeys) {
  test::CoreHarness core;
  // With an array as arguments each key counts as missing: the optional reader gives an empty
  // value and the required one its usual error, not a complaint about the shape.
  const core::Json args = core::Json::array({1});
  core::Call call(*core.app, "cmd", args, "main");
  EXPECT_EQ(call.optional_string("x").value(), std::nullopt);
  EXPECT_EQ(call.string("x").error(), "invalid args `x` for command `cmd`: missing required key");
}

TEST(CallState, AbsentBeforeStartUpThenRegistered) {
  test::CoreHarness core;
  // The same call is asked before and after the start, so `state()` has to look the state up each
  // time and not keep what it found when the call was made.
  core::Call call(*core.app, "get_projects", core::Json::object(), "main");
  auto before = call.state();
  ASSERT_FALSE(before.ok());
  EXPECT_EQ(before.error(), "state not managed for field `state` on command `get_projects`");
  ASSERT_TRUE(core.start().ok());
  EXPECT_TRUE(call.state().ok());
}

}  // namespace
}  // namespace tesmora::app
