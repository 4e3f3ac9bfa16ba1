// The main window's unfocused time, through tesmora-cmd.

#include <chrono>

#include <gtest/gtest.h>

#include "cmd_runner.h"

namespace tesmora::e2e {
namespace {

// Feeds window focus events and queries to one run of the program and checks the time it reports:
// null while the main window has focus, otherwise the second in which focus was first lost. The
// clock is read before and after the run to bound that time.
int64_t now_unix() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string focus(const std::string& label, bool focused) {
  return Json{{"ctl", "window_event"}, {"label", label}, {"kind", "focus"}, {"focused", focused}}.dump();
}

TEST(Focus, UnfocusedSinceFollowsTheMainWindow) {
  CmdEnv env;
  const int64_t before = now_unix();
  // The records are handled in order. The widget gaining focus must not clear the main window's
  // time, so answer 3 equals answer 2.
  auto run = env.run({
      call(1, "get_main_window_unfocused_since_unix"),
      focus("main", false),
      call(2, "get_main_window_unfocused_since_unix"),
      focus("widget", true),
      focus("main", false),
      call(3, "get_main_window_unfocused_since_unix"),
      focus("main", true),
      call(4, "get_main_window_unfocused_since_unix"),
  });
  const int64_t after = now_unix();
  EXPECT_EQ(run.ok(1), nullptr);
  const Json since = run.ok(2);
  ASSERT_TRUE(since.is_number_integer()) << since.dump();
  EXPECT_GE(since.get<int64_t>(), before);
  EXPECT_LE(since.get<int64_t>(), after);
  EXPECT_EQ(run.ok(3), since) << "a second loss keeps the first time";
  EXPECT_EQ(run.ok(4), nullptr);
}

}  // namespace
}  // namespace tesmora::e2e
