/*
 * Runs small command bodies through the dispatcher and looks at the answer each one yields. The
 * bodies return errors, throw, give text that is not UTF-8 or note the thread they run on, and
 * `kTable` ties them to names and to a place to run. Most tests pass that table to the harness in
 * place of the real one and compare the answer; the last calls `dispatch_command` directly to see
 * what it reports to its caller.
 */
#include "app/dispatcher.h"

#include <array>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "db/database_error.h"
#include "support/core_harness.h"

namespace tesmora::app {
namespace {

using test::Json;

Result<core::Json> throws(core::Call&) { throw std::runtime_error("body blew up"); }
// Not derived from std::exception, so there is no message to pass on and the answer is a fixed
// text.
Result<core::Json> throws_other(core::Call&) { throw 42; }
// The bytes FF and FE cannot occur in UTF-8. The body itself succeeds, yet the call must end in an
// error.
Result<core::Json> not_utf8(core::Call&) { return core::Json(std::string("\xff\xfe")); }
Result<core::Json> fails(core::Call&) { return err("plain failure text"); }
Result<core::Json> busy(core::Call&) { return err("error returned from database: (code: 5) database is locked"); }
// 517 is an extended SQLite code: 2 * 256 + 5, so its low byte is the 5 of a busy database. The
// words in front show that the code is also found in the middle of a text.
Result<core::Json> busy_snapshot(core::Call&) {
  return err("Could not publish: error returned from database: (code: 517) database is locked");
}
Result<core::Json> table_locked(core::Call&) {
  return err("error returned from database: (code: 6) database table is locked");
}
// A constraint failure is not a busy database, so its text must reach the caller unchanged.
Result<core::Json> other_database_error(core::Call&) {
  return err("error returned from database: (code: 19) UNIQUE constraint failed: steps.id");
}
Result<core::Json> needs_state(core::Call& call) {
  // TRY leaves with the error at once, so the order decides the answer: without `id` the caller
  // hears of the missing key, and with it of the missing state.
  auto id = TRY(call.string("id"));
  auto state = TRY(call.state());
  return core::Json(id);
}
// The body may write the thread id on a worker while the test reads it on its own thread, so both
// go through this mutex.
std::mutex thread_mutex;
std::thread::id last_body_thread;
std::thread::id body_thread() {
  std::lock_guard lock(thread_mutex);
  return last_body_thread;
}
Result<core::Json> which_thread(core::Call&) {
  std::lock_guard lock(thread_mutex);
  last_body_thread = std::this_thread::get_id();
  return nullptr;
}

// Sorted by name, as the real table.
constexpr std::array kTable = {
    CommandEntry{"busy", Runs::Task, &busy},
    CommandEntry{"busy_snapshot", Runs::Task, &busy_snapshot},
    CommandEntry{"fails", Runs::Task, &fails},
    CommandEntry{"main_thread", Runs::MainThread, &which_thread},
    CommandEntry{"needs_state", Runs::Task, &needs_state},
    CommandEntry{"not_built", Runs::Task, nullptr},
    CommandEntry{"not_utf8", Runs::MainThread, &not_utf8},
    CommandEntry{"other_database_error", Runs::Task, &other_database_error},
    CommandEntry{"table_locked", Runs::Task, &table_locked},
    CommandEntry{"task", Runs::Task, &which_thread},
    CommandEntry{"throws", Runs::Task, &throws},
    CommandEntry{"throws_other", Runs::MainThread, &throws_other},
};

TEST(Dispatcher, EveryCallOfAKnownCommandIsAnsweredOnce) {
  // The core is not started here, which is why `needs_state` finds no state even when its argument
  // is there.
  test::CoreHarness core;
  struct Case {
    std::string command;
    core::Json args;
    std::string answer;  // dump of the value, or "error: " + text
  };
  const std::vector<Case> cases = {
      {"fails", {}, "error: plain failure text"},
      {"throws", {}, "error: body blew up"},
      {"throws_other", {}, "error: unknown error"},
      {"not_built", {}, "error: Not implemented yet: not_built"},
      {"needs_state", {}, "error: invalid args `id` for command `needs_state`: missing required key"},
      {"needs_state", {{"id", "x"}}, "error: state not managed for field `state` on command `needs_state`"},
      {"nothing", {}, "error: Command nothing not found"},
      {"Fails", {}, "error: Command Fails not found"},
      // A database that stayed busy is told in words, never as SQLite's code.
      {"busy", {}, "error: " + std::string(db::kDatabaseBusyText)},
      {"busy_snapshot", {}, "error: " + std::string(db::kDatabaseBusyText)},
      {"table_locked", {}, "error: " + std::string(db::kDatabaseBusyText)},
      {"other_database_error",
       {},
       "error: error returned from database: (code: 19) UNIQUE constraint failed: steps.id"},
  };
  for (const auto& c : cases) {
    auto r = core.call(kTable, c.command, c.args);
    EXPECT_EQ(r.ok() ? r.value().dump() : "error: " + r.error(), c.answer) << c.command;
  }
  auto bad_text = core.call(kTable, "not_utf8");
  ASSERT_FALSE(bad_text.ok());
  // Only a part of the message is compared, as its full wording is not fixed here.
  EXPECT_NE(bad_text.error().find("UTF-8"), std::string::npos) << bad_text.error();
}

TEST(Dispatcher, MainThreadCommandsRunOnTheCallerAndTasksOnWorkers) {
  test::CoreHarness core;
  ASSERT_TRUE(core.call(kTable, "main_thread").ok());
  EXPECT_EQ(body_thread(), std::this_thread::get_id());
  ASSERT_TRUE(core.call(kTable, "task").ok());
  EXPECT_NE(body_thread(), std::this_thread::get_id());
}

TEST(Dispatcher, TheUnknownNameIsLeftToTheCaller) {
  test::CoreHarness core;
  platform::Invocation call{"no_such_command", core::Json::object(), "main", nullptr};
  // False means that the name is unknown and no one has answered, so the caller has to. A known
  // command gives true even with nowhere to send the answer.
  EXPECT_FALSE(dispatch_command(*core.app, call));
  call.command = "get_storage_path";
  EXPECT_TRUE(dispatch_command(*core.app, call)) << "a call without an answer channel is still handled";
}

}  // namespace
}  // namespace tesmora::app
