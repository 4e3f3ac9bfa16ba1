// The recording commands: start, stop, pause, status and manual capture.

#include <gtest/gtest.h>

#include <thread>

#include "recorder/capture_task.h"
#include "recorder/click_capture_task.h"
#include "recorder/recorder_widget.h"
#include "recorder/recording_control.h"
#include "support/recorder_harness.h"

namespace tesmora::recorder::test {
namespace {

using namespace std::chrono_literals;

const std::string kGuide = "3f2e1d0c-9b8a-4765-8432-10fedcba9876";
// GuideIdsCompareExactly needs letters in this id, or its upper-case form would be the same
// string.
const std::string kOther = "a1b2c3d4-e5f6-4789-8abc-def012345678";

// The positions come in the order in which the steps are read back, which the tests expect to be
// ascending, not the order of insertion.
std::vector<int32_t> orders(RecorderHarness& h, const std::string& guide) {
  std::vector<int32_t> out;
  for (const auto& s : h.steps(guide)) out.push_back(s.order_index);
  return out;
}

// The harness starts without a main window, so tests that look at its return must call this before
// starting. The ASSERT leaves just this helper when it fails, not the calling test.
void add_main_window(RecorderHarness& h) {
  platform::WindowConfig main;
  main.label = "main";
  ASSERT_TRUE(h.shell.inner.create_window(main).ok());
}

std::string status_text(RecorderHarness& h) {
  auto status = get_recording_status(*h.state);
  // EXPECT is used because an ASSERT cannot stand in a function that returns a value. The callers
  // compare the JSON as text, so the order of the keys matters too.
  EXPECT_TRUE(status.ok());
  return to_json(*status).dump();
}

TEST(RecordingCommands, StatusOfAFreshProcess) {
  RecorderHarness h;
  EXPECT_EQ(status_text(h), R"({"is_active":false,"is_paused":false,"project_id":null})");
}

TEST(RecordingCommands, StartCreatesTheMissingGuideAndTheWidget) {
  RecorderHarness h;
  // No guide was added before, so the start itself has to store one under this id.
  h.start(kGuide);
  EXPECT_EQ(h.scalar("SELECT title FROM projects WHERE id = '" + kGuide + "'"), "Dev Project");
  // The three columns are joined into one text: "default", then 0 for is_synced and 0 for the
  // version.
  EXPECT_EQ(h.scalar("SELECT theme_id || is_synced || collaboration_version FROM projects"), "default00");
  EXPECT_EQ(h.scalar("SELECT created_at = updated_at FROM projects"), "1");
  EXPECT_EQ(h.scalar("SELECT created_at FROM projects"), "2026-03-02T10:00:00+00:00");
  // The counter holds the position before the next one to be given out, so 0 lets the first step
  // be 1. While nothing is recorded it is -1.
  EXPECT_EQ(h.recorder->next_order_index.load(), 0);
  EXPECT_EQ(status_text(h), R"({"is_active":true,"is_paused":false,"project_id":")" + kGuide + R"("})");
  EXPECT_EQ(h.shell.events("recording_status_changed").back().dump(),
            R"({"is_active":true,"is_paused":false,"project_id":")" + kGuide + R"("})");

  auto created = h.shell.created_windows();
  ASSERT_EQ(created.size(), 1u);
  const auto& w = created[0];
  EXPECT_EQ(w.label, "widget");
  EXPECT_EQ(w.title, "Tesmora Recorder");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(std::make_pair(w.width, w.height), std::make_pair(240, 60));
  EXPECT_FALSE(w.resizable || w.decorations || w.visible || w.focus);
  EXPECT_TRUE(w.always_on_top && w.skip_taskbar);
  EXPECT_FALSE(w.x || w.y);
  // The title listed here is the one the widget was created with; the two have to agree for the
  // widget to stay out of the screenshots.
  EXPECT_EQ(h.screen->excluded_titles(), (std::vector<std::string>{"Tesmora Recorder"}));
}

TEST(RecordingCommands, FirstIndexOfTheNewSteps) {
  struct Row {
    const char* what;
    std::vector<int32_t> existing;
    std::optional<int32_t> insert_at;
    std::vector<int32_t> after;  // orders once two steps were recorded
  };
  // Appending goes by the highest position, not by the number of steps: {1, 7, 3} continues with
  // 8. Inserting at 3 moves 3, 4 and 5 to 10003, 10004 and 10005, which leaves 3 and 4 free for
  // the new steps. Below the 32-bit limit one free position is left; the second new step repeats
  // 2147483647 instead of overflowing.
  const Row rows[] = {
      {"appended after the highest index", {1, 7, 3}, std::nullopt, {1, 3, 7, 8, 9}},
      {"a guide without steps starts at 1", {}, std::nullopt, {1, 2}},
      {"inserted at 3: the later steps move up by 10000", {1, 2, 3, 4, 5}, 3, {1, 2, 3, 4, 10003, 10004, 10005}},
      {"inserted into an empty guide: exactly the index", {}, 42, {42, 43}},
      {"appended just below the largest position: later steps share it",
       {2147483646},
       std::nullopt,
       {2147483646, 2147483647, 2147483647}},
  };
  for (const auto& row : rows) {
    RecorderHarness h;
    h.add_guide(kGuide);
    for (int32_t i : row.existing) h.add_step(kGuide, i);
    h.start(kGuide, row.insert_at);
    submit_capture(*h.app, h.recorder, {1, 1}, "keypress", "Enter");
    submit_capture(*h.app, h.recorder, {1, 1}, "keypress", "Tab");
    // The positions are read after the stop because it waits for captures that are still being
    // worked on.
    ASSERT_TRUE(stop_recording(*h.app, *h.state).ok());
    EXPECT_EQ(orders(h, kGuide), row.after) << row.what;
    // The shift is not a change of the guide.
    EXPECT_EQ(h.scalar("SELECT collaboration_version FROM projects"), "2") << row.what;
  }
}

TEST(RecordingCommands, GuideIdsCompareExactly) {
  RecorderHarness h;
  h.add_guide(kOther);
  std::string upper = kOther;
  // The cast matters because toupper is undefined for negative values, which a plain char can
  // hold.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  h.start(upper);
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM projects"), "2");
  EXPECT_EQ(h.scalar("SELECT title FROM projects WHERE id = '" + upper + "'"), "Dev Project");
}

TEST(RecordingCommands, FailedStarts) {
  struct Row {
    const char* what;
    std::string id;
    std::function<void(RecorderHarness&)> arrange;
    std::string error;
    std::string status;
    std::optional<int32_t> insert_at = std::nullopt;
    // Left empty, this skips the comparison of positions, for rows that have no steps to protect.
    std::vector<int32_t> orders_after = {};
  };
  const std::string out_of_range = "Cannot move the steps: a step position would exceed the largest allowed value.";
  // The guide's id stays in the status when the start is refused because of a lock or the
  // positions, although nothing is active. A malformed id and a widget that cannot be made end
  // with null instead.
  const std::string locked_status = R"({"is_active":false,"is_paused":false,"project_id":")" + kGuide + R"("})";
  const std::vector<Row> rows = {
      {"malformed id", "not-a-guide", [](RecorderHarness&) {}, "Invalid identifier format.",
       R"({"is_active":false,"is_paused":false,"project_id":null})"},
      {"locked by another machine", kGuide,
       [](RecorderHarness& h) {
         h.add_guide(kGuide);
         // The expiry lies far beyond the harness clock, which stands in 2026, so the lock is
         // still in force.
         h.exec("UPDATE projects SET lock_machine_id = 'machine-b', lock_expires_at = '2099-01-01T00:00:00+00:00'");
       },
       "Project is locked by another user.", locked_status},
      {"the widget cannot be made", kGuide, [](RecorderHarness& h) { h.shell.fail_create = true; },
       "window creation failed", R"({"is_active":false,"is_paused":false,"project_id":null})"},
      // Positions stay in the 32-bit range, or the guide's steps could no
      // longer be read; nothing moves.
      {"inserting would push a later step past the largest position",
       kGuide,
       [](RecorderHarness& h) {
         h.add_guide(kGuide);
         h.add_step(kGuide, 1);
         // Inserting at 1 would move this step to 2147483000 + 10000 = 2147493000, above the limit
         // of 2147483647. The step at 1 could move without harm, but it must stay as well: either
         // all later steps move or none.
         h.add_step(kGuide, 2147483000);
       },
       out_of_range,
       locked_status,
       1,
       {1, 2147483000}},
      {"appending after the largest position",
       kGuide,
       [](RecorderHarness& h) {
         h.add_guide(kGuide);
         // This is the largest 32-bit value, so there is no position left even for the first new
         // step.
         h.add_step(kGuide, 2147483647);
       },
       out_of_range,
       locked_status,
       std::nullopt,
       {2147483647}},
  };
  for (const auto& row : rows) {
    RecorderHarness h;
    row.arrange(h);
    auto started = start_recording(*h.app, *h.state, row.id, std::string("local"), row.insert_at);
    ASSERT_FALSE(started.ok()) << row.what;
    if (!row.orders_after.empty()) {
      EXPECT_EQ(orders(h, kGuide), row.orders_after) << row.what;
    }
    EXPECT_EQ(started.error(), row.error) << row.what;
    EXPECT_EQ(status_text(h), row.status) << row.what;
    // A refused start must leave the counter at -1, the mark of no recording, and must not
    // announce a status that never came about.
    EXPECT_EQ(h.recorder->next_order_index.load(), -1) << row.what;
    EXPECT_TRUE(h.shell.events("recording_status_changed").empty()) << row.what;
  }
}

TEST(RecordingCommands, StartingTwiceKeepsOneWidget) {
  RecorderHarness h;
  h.start(kGuide);
  h.start(kGuide);
  // The second start takes down the old widget before it creates its own, so two windows never
  // share the label.
  EXPECT_EQ(h.shell.window_requests(), (std::vector<std::string>{"widget:create", "widget:destroy", "widget:create"}));
  EXPECT_NE(h.shell.window("widget"), nullptr);
}

TEST(RecordingCommands, AStartWhileRecordingHandsTheOldGuideItsTyping) {
  RecorderHarness h;
  h.add_guide(kGuide);
  h.add_step(kGuide, 4);
  h.start(kGuide);
  // With the service off, no focused element can be named, and the instruction ends after the
  // typed text.
  h.a11y->set_available(false);
  put(h.recorder->typing_buffer, "for the old guide");
  // The typing must be stored before the selection and the counter change over. It then becomes
  // step 5 of the old guide, after the existing 4, and the Enter that follows becomes step 1 of
  // the new one. In the other order the text would land in the wrong guide.
  h.start(kOther);
  submit_capture(*h.app, h.recorder, {1, 1}, "keypress", "Enter");
  ASSERT_TRUE(stop_recording(*h.app, *h.state).ok());
  auto old_steps = h.steps(kGuide);
  ASSERT_EQ(old_steps.size(), 2u);
  EXPECT_EQ(old_steps[1].instruction_raw, "Type: \"for the old guide\"");
  EXPECT_EQ(old_steps[1].order_index, 5);
  EXPECT_EQ(orders(h, kOther), (std::vector<int32_t>{1}));
}

TEST(RecordingCommands, StopFlushesTypingAndRestoresTheMainWindow) {
  RecorderHarness h;
  add_main_window(h);
  h.start(kGuide);
  put(h.recorder->typing_buffer, "hello");
  // The window noted along with the typing supplies the "in" part of the instruction.
  put(h.recorder->typing_window, std::string("Notes"));
  ASSERT_TRUE(stop_recording(*h.app, *h.state).ok());
  auto steps = h.steps(kGuide);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].action_type, "typing");
  EXPECT_EQ(steps[0].instruction_raw, "Type: \"hello\" in \"Notes\"");
  EXPECT_EQ(h.shell.events("recording_status_changed").back().dump(),
            R"({"is_active":false,"is_paused":false,"project_id":null})");
  // The main window is shown and focused before the widget goes, so the user is not left without a
  // window in between.
  EXPECT_EQ(h.shell.window_requests(), (std::vector<std::string>{"main:create", "widget:create", "main:show",
                                                                 "main:set_focus", "widget:destroy"}));
  EXPECT_EQ(h.recorder->next_order_index.load(), -1);
  EXPECT_FALSE(h.recorder->is_active.load());
  EXPECT_EQ(get(h.state->recording_library_id), std::nullopt);
  EXPECT_TRUE(h.lines.err().empty());
  // Stopping again, with the widget gone, answers success and says nothing.
  ASSERT_TRUE(stop_recording(*h.app, *h.state).ok());
  EXPECT_TRUE(h.lines.err().empty());
}

TEST(RecordingCommands, StopWarnsAboutCapturesStillRunningAfterTwoSeconds) {
  RecorderHarness h;
  h.start(kGuide);
  // A held ticker keeps the click task in its wait, so the capture is still open when the stop
  // runs out of time.
  h.ticker->hold();
  h.recorder->next_order_index.store(0);
  // The task is run directly here, so the test counts it as pending itself; the stop waits on this
  // count.
  h.recorder->pending_captures += 1;
  // The selection is copied before the stop clears it. The click thus carries its own guide and
  // can be stored after the recording has ended.
  auto target = copy_selection(*h.state);
  std::thread click([&] { run_click_capture_task(*h.app, ClickRequest{h.recorder, {5, 5}, 1, 1, target}); });
  // Stopping before the thread has reached its wait would leave the order of the two to chance.
  h.ticker->wait_for_waiting(1);
  ASSERT_TRUE(stop_recording(*h.app, *h.state).ok());
  EXPECT_EQ(h.lines.err(),
            (std::vector<std::string>{"Warning: stop_recording timed out waiting for pending captures"}));
  EXPECT_TRUE(h.steps(kGuide).empty());
  // The click still goes to the guide it was recorded for.
  h.ticker->release();
  // The thread uses the harness by reference and must have ended before the step is read and the
  // harness goes away.
  click.join();
  EXPECT_EQ(orders(h, kGuide), (std::vector<int32_t>{1}));
}

TEST(RecordingCommands, AFailedStopEventStillBringsBackTheMainWindow) {
  RecorderHarness h;
  add_main_window(h);
  h.start(kGuide);
  // Set after the start, so that its own event still goes out and the stop is the one that meets
  // the error.
  h.shell.fail_emit = true;
  auto stopped = stop_recording(*h.app, *h.state);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), "event emission failed");
  EXPECT_EQ(h.shell.window("widget"), nullptr);
  auto requests = h.shell.window_requests();
  // Just the last three requests matter; the ones before them created the two windows. The error
  // is returned, but it must not cut the clean-up short.
  EXPECT_EQ(std::vector<std::string>(requests.end() - 3, requests.end()),
            (std::vector<std::string>{"main:show", "main:set_focus", "widget:destroy"}));
  EXPECT_EQ(status_text(h), R"({"is_active":false,"is_paused":false,"project_id":null})");
}

TEST(RecordingCommands, PauseAndResume) {
  RecorderHarness h;
  // Pausing is accepted without a recording and is announced like any other change.
  ASSERT_TRUE(set_pause_status(true, *h.app, *h.state).ok());
  EXPECT_EQ(h.shell.events("recording_status_changed").back().dump(),
            R"({"is_active":false,"is_paused":true,"project_id":null})");
  h.start(kGuide);
  // A start clears a pause left over from before, or the new recording would begin paused.
  EXPECT_FALSE(h.recorder->is_paused.load());
  put(h.recorder->typing_buffer, "kept");
  ASSERT_TRUE(set_pause_status(true, *h.app, *h.state).ok());
  // Pausing keeps the typing run.
  EXPECT_EQ(get(h.recorder->typing_buffer), "kept");
  EXPECT_EQ(status_text(h), R"({"is_active":true,"is_paused":true,"project_id":")" + kGuide + R"("})");
  h.shell.fail_emit = true;
  auto resumed = set_pause_status(false, *h.app, *h.state);
  EXPECT_EQ(resumed.error(), "event emission failed");
  // The flag changes before the event is sent, so the caller gets an error although the recording
  // has resumed.
  EXPECT_FALSE(h.recorder->is_paused.load());
}

TEST(RecordingCommands, ManualStepWhileIdleStoresNothing) {
  RecorderHarness h;
  capture_manual_step(*h.app, *h.state);
  // The capture is counted before the call returns, so a stop that follows at once knows that it
  // has to wait.
  EXPECT_EQ(h.recorder->pending_captures.load(), 1u);
  h.wait_for_captures();
  EXPECT_EQ(h.scalar("SELECT COUNT(*) FROM steps"), "0");
}

TEST(RecordingCommands, ManualStepWhilePausedIsStored) {
  RecorderHarness h;
  h.start(kGuide);
  // A pause does not hold back a step that the user asks for by hand.
  ASSERT_TRUE(set_pause_status(true, *h.app, *h.state).ok());
  capture_manual_step(*h.app, *h.state);
  h.wait_for_captures();
  auto steps = h.steps(kGuide);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].action_type, "manual");
}

// The widget the user clicked has the focus; the step names the window the
// user worked in.
TEST(RecordingCommands, ManualStepNamesTheUsersWindowNotTheWidget) {
  RecorderHarness h;
  h.windows->set_foreground(platform::ForegroundWindow{"Tesmora Recorder", "/opt/tesmora/tesmora"});
  h.windows->set_user_window(platform::ForegroundWindow{"Budget.ods - Spreadsheet", "/usr/bin/spreadsheet"});
  h.start(kGuide);
  capture_manual_step(*h.app, *h.state);
  h.wait_for_captures();
  auto steps = h.steps(kGuide);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].window_title, "Budget.ods - Spreadsheet");
  // The process name is the last part of the program's path.
  EXPECT_EQ(steps[0].process_name, "spreadsheet");
}

TEST(RecordingCommands, WidgetLines) {
  RecorderHarness h;
  // Called before a start, this finds no widget and reports that; the second line comes from the
  // start below, which makes the same call itself.
  widget_exclude_from_capture(*h.app, h.lines.sink());
  h.screen->fail_exclusion("no compositing manager");
  h.start(kGuide);
  EXPECT_EQ(h.lines.err(), (std::vector<std::string>{"widget_exclude_from_capture: webview window \"widget\" not found",
                                                     "widget_exclude_from_capture: no compositing manager"}));
  // Failing to hide the widget from captures is reported but does not prevent the recording.
  EXPECT_TRUE(h.recorder->is_active.load());
}

}  // namespace
}  // namespace tesmora::recorder::test
