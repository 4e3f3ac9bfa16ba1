// The command dispatcher as the page meets it, through tesmora-cmd.

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "cmd_runner.h"
#include "seeded_guides.h"
#include "support/loopback_http_server.h"

namespace tesmora::e2e {
namespace {

// Opens once and stays open; waiting on an open gate returns at once.
class Gate {
 public:
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// A line of deeply nested arrays is refused as a protocol error; the driver
// goes on with the next line.
TEST(Dispatch, ADeeplyNestedLineIsRefusedAndTheNextOneAnswered) {
  CmdEnv env;
  const std::string deep =
      "{\"id\":1,\"cmd\":\"get_projects\",\"args\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
  auto r = env.run({deep, call(2, "get_setting", {{"key", "theme"}})});
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  auto errors = r.records_with("protocol_error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]["protocol_error"], "JSON nested deeper than 128 levels");
  EXPECT_FALSE(r.answer(1));
  EXPECT_TRUE(r.answer(2));
}

// A setting stored as bytes that are no UTF-8 text (another program wrote
// it) answers a sentence; the other settings read as before.
TEST(Dispatch, ASettingThatIsNoTextAnswersASentence) {
  CmdEnv env;
  ensure_storage(env);
  run_sql(env, "INSERT OR REPLACE INTO settings (key, value) VALUES ('theme', X'FF00FE'), ('locale', 'nl');");
  auto r = env.run({call(1, "get_setting", {{"key", "theme"}}), call(2, "get_setting", {{"key", "locale"}})});
  EXPECT_EQ(r.error(1), "The stored value of setting theme is not text.");
  EXPECT_EQ(r.ok(2), "nl");
}

TEST(Dispatch, NamesMatchExactlyOrAreNotFound) {
  struct Case {
    std::string name;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"Get_steps", "Command Get_steps not found"},
      {"stop_recording ", "Command stop_recording  not found"},
      {"get_steps_for_project", "Command get_steps_for_project not found"},
      {"", "Command  not found"},
      // Exact names reach their commands, which then read their arguments.
      {"get_steps", "invalid args `projectId` for command `get_steps`: missing required key"},
      {"get_steps_for_project_ids",
       "invalid args `projectIds` for command `get_steps_for_project_ids`: missing required key"},
  };
  CmdEnv env;
  std::vector<std::string> lines;
  for (size_t i = 0; i < cases.size(); ++i) lines.push_back(call(static_cast<int>(i), cases[i].name));
  auto run = env.run(lines);
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(run.error(static_cast<int>(i)), cases[i].error) << cases[i].name;
}

TEST(Dispatch, BadPausedArgumentLeavesTheRecordingStateAlone) {
  CmdEnv env;
  auto run = env.run({
      call(1, "set_pause_status", Json::object()),
      call(2, "set_pause_status", {{"paused", "yes"}}),
      call(3, "set_pause_status", {{"paused", nullptr}}),
      call(4, "get_recording_status"),
  });
  EXPECT_EQ(run.error(1), "invalid args `paused` for command `set_pause_status`: missing required key");
  EXPECT_EQ(run.error(2), "invalid args `paused` for command `set_pause_status`: expected a boolean, got a string");
  EXPECT_EQ(run.error(3), "invalid args `paused` for command `set_pause_status`: expected a boolean, got null");
  EXPECT_EQ(run.ok(4).dump(), R"({"is_active":false,"is_paused":false,"project_id":null})");
  EXPECT_TRUE(run.records_with("event").empty());
}

TEST(Dispatch, PauseStoresTheFlagAndTellsThePage) {
  CmdEnv env;
  auto run = env.run({call(1, "set_pause_status", {{"paused", true}}), call(2, "get_recording_status")});
  EXPECT_EQ(run.ok(1), nullptr);
  EXPECT_EQ(run.ok(2).dump(), R"({"is_active":false,"is_paused":true,"project_id":null})");
  auto events = run.records_with("event");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].dump(),
            R"({"event":"recording_status_changed","payload":{"is_active":false,"is_paused":true,"project_id":null}})");
}

TEST(Dispatch, StopRecordingTellsThePageAndBringsMainForward) {
  CmdEnv env;
  auto run = env.run({call(1, "stop_recording")});
  EXPECT_EQ(run.ok(1), nullptr);
  auto events = run.records_with("event");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["event"], "recording_status_changed");
  EXPECT_EQ(events[0]["payload"]["is_active"], false);
  std::vector<Json> requests;
  for (const auto& r : run.records_with("window")) {
    if (r["request"] != "create") requests.push_back(r);
  }
  EXPECT_EQ(requests, (std::vector<Json>{{{"window", "main"}, {"request", "show"}},
                                         {{"window", "main"}, {"request", "set_focus"}}}));
}

TEST(Dispatch, SmallMainThreadCommands) {
  CmdEnv env;
  auto run = env.run({call(1, "is_launch_at_login_supported"), call(2, "is_launch_at_login_supported")});
  EXPECT_EQ(run.ok(1), true);
  EXPECT_EQ(run.ok(2), true);
}

// The first request is held by the server until the second one arrives, so
// both are answered only when the two calls run at the same time.
TEST(Dispatch, TwoTaskCommandsSentTogetherAreBothAnswered) {
  Gate second_arrived;
  test::LoopbackHttpServer server([&](const test::HttpRequest& request) {
    if (request.target == "/second") {
      second_arrived.open();
    } else {
      second_arrived.wait();
    }
    return test::HttpResponse{200, "OK", {}, "\"" + request.target + "\""};
  });
  CmdEnv env;
  auto run = env.run({call(1, "fetch_updater_manifest", {{"url", server.url("/first")}}),
                      call(2, "fetch_updater_manifest", {{"url", server.url("/second")}})});
  second_arrived.open();  // never leave a handler waiting, whatever happened
  EXPECT_EQ(run.ok(1), "/first");
  EXPECT_EQ(run.ok(2), "/second");
}

}  // namespace
}  // namespace tesmora::e2e
