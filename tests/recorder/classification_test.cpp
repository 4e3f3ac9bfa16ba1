// The input hook's classification, through the input double: scripted
// events in, stored steps out.

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "recorder/input_hook.h"
#include "recorder/recording_control.h"
#include "support/input_script.h"
#include "support/recorder_harness.h"

namespace tesmora::recorder::test {
namespace {

using namespace std::chrono_literals;
using platform::ControlType;

const std::string kClassifiedGuide = "0b6e8f2a-3c4d-4e5f-8a9b-0c1d2e3f4a5b";

// The two parts of a stored step that these tests compare. It is a type of its own, separate from
// the database step, so that expected lists can be written as plain pairs.
struct Step {
  std::string kind;
  std::string instruction;
  bool operator==(const Step&) const = default;
};

// Lets the test library print both lists readably when they differ.
std::ostream& operator<<(std::ostream& os, const Step& s) { return os << s.kind << " | " << s.instruction; }

// A recording into a fresh guide with the hook listening and every single
// click held in its wait until the script has been played.
class Recording {
 public:
  Recording() {
    auto field = platform::testing::fake_node(ControlType::Edit, "Customer");
    field->rect = platform::ElementRect{400, 300, 600, 330};
    h.a11y->set_focused(field);
    h.add_guide(kClassifiedGuide);
    h.start(kClassifiedGuide);
    EXPECT_TRUE(spawn_input_hook_thread(*h.app, h.recorder).ok());
    // A single click waits to see whether a second press turns it into a double click. Holding
    // that wait keeps the outcome independent of how fast the script is played.
    h.ticker->hold();
  }

  // Plays the script, lets the clicks go and stops the recording.
  std::vector<Step> record(const InputScript& script) {
    script.play(h);
    // Must come before wait_for_captures(), which could not finish while a click is still held.
    h.ticker->release();
    // Stopping also stores a typing run that is still open, which is why a script may end in the
    // middle of typing.
    auto stopped = stop_recording(*h.app, *h.state);
    EXPECT_TRUE(stopped.ok()) << stopped.error();
    h.wait_for_captures();
    std::vector<Step> out;
    for (const auto& s : h.steps(kClassifiedGuide))
      out.push_back({s.action_type.value_or(""), s.instruction_raw.value_or("")});
    return out;
  }

  RecorderHarness h;
};

const Step kClick{"click", "Click here:"};
const Step kDouble{"double_click", "Double click here:"};

// The expected sentences name "Customer", the field that the Recording constructor puts into
// focus.
Step typing(const std::string& text) { return {"typing", "Type: \"" + text + "\" in \"Customer\""}; }
Step keypress(const std::string& key) { return {"keypress", "Press: \"" + key + "\" in \"Customer\""}; }
Step shortcut(const std::string& combo) { return {"shortcut", "Shortcut: \"" + combo + "\" in \"Customer\""}; }

// Plays each script into a recording of its own and compares the whole list of stored steps, so
// extra, missing and reordered steps all fail.
TEST(Classification, Scenarios) {
  struct Row {
    const char* what;
    InputScript script;
    std::vector<Step> steps;
  };
  // A double click needs less than 500 ms and less than 10 px between the presses: 499 ms with 9
  // px passes, while 500 ms or 10 px gives two clicks. The press that completes a pair cannot
  // start another, so three quick presses give a double click and a click. For keys, Ctrl, Alt or
  // Win turns a press into a shortcut named after the key, whatever character comes with it:
  // Ctrl+Shift+S arrives as a control character and AltGr+Q as "@". Shift does so when the key
  // brings no text, as with F5.
  const std::vector<Row> rows = {
      {"a second press 499 ms later and 9 px away is a double click",
       InputScript().click(100, 100).wait(499ms).click(109, 100),
       {kDouble}},
      {"500 ms later it is a click of its own",
       InputScript().click(100, 100).wait(500ms).click(109, 100),
       {kClick, kClick}},
      {"10 px away it is a click of its own",
       InputScript().click(100, 100).wait(100ms).click(110, 100),
       {kClick, kClick}},
      {"two clicks 300 ms apart at different places both stay",
       InputScript().click(100, 100).wait(300ms).click(700, 500),
       {kClick, kClick}},
      {"a third quick press is a single click again",
       InputScript().click(100, 100).wait(100ms).click(100, 100).wait(100ms).click(100, 100),
       {kDouble, kClick}},
      {"a right click", InputScript().click(50, 60, MouseButton::Right), {{"right_click", "Right click here:"}}},
      {"middle button and wheel record nothing",
       InputScript().click(50, 60, MouseButton::Middle).click(50, 60, MouseButton::Other),
       {}},
      {"typing with backspace, ended by a click",
       InputScript().type("ab").tap(KeyName::Backspace).type("c").click(10, 10),
       {typing("ac"), kClick}},
      {"backspace on an empty run does nothing",
       InputScript().tap(KeyName::Backspace).type("a").tap(KeyName::Return),
       {typing("a"), keypress("Enter")}},
      {"Shift+A is typed text",
       InputScript().down(KeyName::ShiftLeft).tap(KeyName::KeyA, "A").up(KeyName::ShiftLeft).tap(KeyName::Return),
       {typing("A"), keypress("Enter")}},
      {"Shift+F5 has no text: a shortcut",
       InputScript().down(KeyName::ShiftRight).tap(KeyName::F5).up(KeyName::ShiftRight),
       {shortcut("Shift + F5")}},
      {"Shift+Tab gives a control character: the key Tab",
       InputScript().down(KeyName::ShiftLeft).tap(KeyName::Tab, "\t").up(KeyName::ShiftLeft),
       {keypress("Tab")}},
      {"Ctrl+Shift+S",
       InputScript()
           .down(KeyName::ControlLeft)
           .down(KeyName::ShiftLeft)
           .tap(KeyName::KeyS, "\x13")
           .up(KeyName::ShiftLeft)
           .up(KeyName::ControlLeft),
       {shortcut("Ctrl + Shift + S")}},
      {"Ctrl+Backspace flushes the typed text instead of shortening it",
       InputScript().type("ab").down(KeyName::ControlRight).tap(KeyName::Backspace).up(KeyName::ControlRight),
       {typing("ab"), shortcut("Ctrl + Backspace")}},
      {"a character typed with AltGr is a shortcut with Alt",
       InputScript().down(KeyName::AltGr).tap(KeyName::KeyQ, "@").up(KeyName::AltGr),
       {shortcut("Alt + Q")}},
      {"the Windows key alone, after the typing it ends",
       InputScript().type("x").tap(KeyName::MetaLeft),
       {typing("x"), keypress("Win")}},
      {"Win+E is a shortcut and no key press",
       InputScript().down(KeyName::MetaLeft).tap(KeyName::KeyE, "e").up(KeyName::MetaLeft),
       {shortcut("Win + E")}},
      {"Alt, Ctrl or Shift alone record nothing and keep the run",
       InputScript()
           .type("a")
           .tap(KeyName::Alt)
           .tap(KeyName::ControlLeft)
           .tap(KeyName::ShiftLeft)
           .type("b")
           .tap(KeyName::Return),
       {typing("ab"), keypress("Enter")}},
      {"hello, then Enter", InputScript().type("hello").tap(KeyName::Return), {typing("hello"), keypress("Enter")}},
      {"Insert and Caps Lock end a run but are no steps",
       InputScript().type("ab").tap(KeyName::Insert).type("c").tap(KeyName::CapsLock),
       {typing("ab"), typing("c")}},
      {"a dead key ends the run; its composed character starts the next",
       InputScript().type("a").tap(KeyName::Quote).tap(KeyName::KeyE, "\u00e9"),
       {typing("a"), typing("\u00e9")}},
      {"Ctrl with a key of unknown code",
       InputScript().down(KeyName::ControlLeft).down(KeyName::Unknown).up(KeyName::ControlLeft),
       {shortcut("Ctrl + Unknown(0)")}},
  };
  for (const auto& row : rows) {
    // A fresh recording for each row, since modifiers, an open run or a waiting click would
    // otherwise carry over into the next script.
    Recording recording;
    EXPECT_EQ(recording.record(row.script), row.steps) << row.what;
  }
}

TEST(Classification, UnknownKeysKeepTheirCode) {
  Recording recording;
  platform::InputEvent press;
  press.kind = platform::InputEventKind::KeyPress;
  // A scripted Unknown key has the code 0, so an event with another code is built by hand and
  // pushed between two scripts. Ctrl is pressed in the first and released in the second, which
  // keeps it down for this press.
  press.key = platform::InputKey::unknown(255);
  InputScript script;
  script.down(KeyName::ControlLeft);
  script.play(recording.h);
  recording.h.input->push(press);
  EXPECT_EQ(recording.record(InputScript().up(KeyName::ControlLeft)),
            (std::vector<Step>{shortcut("Ctrl + Unknown(255)")}));
}

TEST(Classification, OrdersAreFixedAtHandOver) {
  Recording recording;
  // The click that a double click completes keeps its number: a gap.
  recording.record(
      InputScript().type("hi").click(100, 100).wait(200ms).click(100, 100).tap(KeyName::Escape).click(900, 900));
  std::vector<std::pair<std::string, int32_t>> orders;
  for (const auto& s : recording.h.steps(kClassifiedGuide)) orders.emplace_back(*s.action_type, s.order_index);
  // The run ended by the first press takes 1 and that press takes 2, which is dropped when the
  // second press becomes the double click with 3. Escape gets 4 and the last click 5. Numbers
  // given out later, when steps are stored, would not leave this gap.
  EXPECT_EQ(orders, (std::vector<std::pair<std::string, int32_t>>{
                        {"typing", 1}, {"double_click", 3}, {"keypress", 4}, {"click", 5}}));
}

TEST(Classification, NothingIsRecordedWhilePausedOrIdle) {
  Recording recording;
  auto& h = recording.h;
  ASSERT_TRUE(set_pause_status(true, *h.app, *h.state).ok());
  // The text, click and keys fall into the pause, and none of them may show up later: the run
  // typed after resuming has to be "ok", without "secret" in front.
  InputScript().type("secret").click(5, 5).tap(KeyName::Return).down(KeyName::ControlLeft).play(h);
  // Releases still clear the modifiers while paused.
  InputScript().up(KeyName::ControlLeft).move(321.9, -12.7).play(h);
  EXPECT_FALSE(h.recorder->ctrl_down.load());
  EXPECT_EQ(h.recorder->pointer_x.load(), 321);
  EXPECT_EQ(h.recorder->pointer_y.load(), -12);
  ASSERT_TRUE(set_pause_status(false, *h.app, *h.state).ok());
  EXPECT_EQ(recording.record(InputScript().type("ok").tap(KeyName::Return)),
            (std::vector<Step>{typing("ok"), keypress("Enter")}));
  // After the stop the hook hands nothing over.
  InputScript().type("later").click(1, 1).play(h);
  h.wait_for_captures();
  // Still the two steps from before the stop.
  EXPECT_EQ(h.steps(kClassifiedGuide).size(), 2u);
}

TEST(Classification, PointerPositionsSaturate) {
  // No recording is started here: the hook keeps the pointer position up to date without one.
  RecorderHarness h;
  ASSERT_TRUE(spawn_input_hook_thread(*h.app, h.recorder).ok());
  struct Row {
    double x;
    int32_t expected;
  };
  // Converting a double outside the int32 range, or NaN, directly to an integer is undefined in
  // C++, so such values need a defined result: the nearest limit, or 0 for NaN. The lowest value
  // is written as a subtraction because 2147483648 does not fit an int.
  const Row rows[] = {{1e12, 2147483647}, {-1e12, -2147483647 - 1}, {std::nan(""), 0}, {-0.9, 0}, {7.99, 7}};
  for (const auto& row : rows) {
    InputScript().move(row.x, row.x).play(h);
    EXPECT_EQ(h.recorder->pointer_x.load(), row.expected) << row.x;
  }
}

TEST(Classification, PasswordRunsAreStoredMasked) {
  Recording recording;
  auto field = platform::testing::fake_node(ControlType::Edit, "Password");
  field->password = true;
  // Replaces the "Customer" field before anything is typed.
  recording.h.a11y->set_focused(field);
  auto steps = recording.record(InputScript().type("hunter2").tap(KeyName::Return));
  ASSERT_EQ(steps.size(), 2u);
  // The mask keeps the length: seven characters give seven bullets.
  EXPECT_EQ(steps[0], (Step{"typing", "Type: \"\u2022\u2022\u2022\u2022\u2022\u2022\u2022\" in \"Password\""}));
  // Looks at the rows in the database, and at the Enter step too, so that the typed text is in
  // neither instruction.
  for (const auto& s : recording.h.steps(kClassifiedGuide))
    EXPECT_EQ(s.instruction_raw->find("hunter"), std::string::npos);
}

TEST(Classification, ARunIsToldByTheFieldItWasTypedInto) {
  // A field without a usable name; the click that ends the run moves the
  // focus to a password field before the run's step is stored.
  Recording recording;
  auto plain = platform::testing::fake_node(ControlType::Edit, "");
  recording.h.a11y->set_focused(plain);
  // Played apart from the click, so that the focus can change while the run is still open.
  InputScript().type("abc").play(recording.h);
  auto pin = platform::testing::fake_node(ControlType::Edit, "PIN code");
  pin->password = true;
  recording.h.a11y->set_focused(pin);
  auto steps = recording.record(InputScript().click(10, 10));
  ASSERT_EQ(steps.size(), 2u);
  // Had the field been looked up when the step was stored, the text would be masked and attributed
  // to "PIN code". With an empty name, the field is described by its type instead.
  EXPECT_EQ(steps[0], (Step{"typing", "Type: \"abc\" in the text field"}));
}

TEST(Classification, HookFailureIsOneLine) {
  RecorderHarness h;
  h.input->fail_with("XRecord extension missing");
  // Starting succeeds even though listening will fail. The failure appears later as an error line,
  // so the test has to poll for it, with a limit on the tries.
  ASSERT_TRUE(spawn_input_hook_thread(*h.app, h.recorder).ok());
  for (int i = 0; i < 2000 && !h.lines.err_has("Error listening"); ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(h.lines.err(), (std::vector<std::string>{"Error listening for events: XRecord extension missing"}));
}

}  // namespace
}  // namespace tesmora::recorder::test
