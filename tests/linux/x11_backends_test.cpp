// The X11 backends under Xvfb: monitors, capture, the widget kept out of
// captures, window information, global input and key text.

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <thread>

#include "linux/x11_fixtures.h"
#include "platform/linux/key_translator.h"
#include "platform/linux/x11_input.h"
#include "platform/linux/x11_screen.h"
#include "platform/linux/x11_window_info.h"

namespace tesmora::platform::linux_backend::test {
namespace {

using namespace std::chrono_literals;

std::array<uint8_t, 3> rgb_at(const RgbaImage& image, int x, int y) {
  const uint8_t* p = image.pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  return {p[0], p[1], p[2]};
}

TEST(X11Screen, MonitorsAndCapture) {
  auto screen = make_x11_screen();
  auto monitors = screen->list_monitors();
  ASSERT_TRUE(monitors.ok()) << monitors.error();
  ASSERT_EQ(monitors->size(), 1u);
  X11Connection x11;
  const auto& m = monitors->front();
  EXPECT_EQ(std::make_tuple(m.x, m.y, m.width, m.height),
            std::make_tuple(0, 0, DisplayWidth(x11.get(), 0), DisplayHeight(x11.get(), 0)));

  PlainWindow colour("Colour", {300, 300, 200, 100}, 0x20c040);
  colour.map();
  ASSERT_TRUE(wait_until([&] {
    auto image = screen->capture_monitor(m);
    return image.ok() && rgb_at(*image, 350, 320) == std::array<uint8_t, 3>{0x20, 0xc0, 0x40};
  }));
  auto image = screen->capture_monitor(m);
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(image->width, static_cast<uint32_t>(m.width));
  EXPECT_EQ(image->height, static_cast<uint32_t>(m.height));
  EXPECT_EQ(image->pixel(350, 320)[3], 255);

  MonitorInfo outside{"gone", 5000, 5000, 100, 100, 1.0};
  EXPECT_FALSE(screen->capture_monitor(outside).ok());
}

TEST(X11Screen, TheWidgetIsLeftOutOfCaptures) {
  auto screen = make_x11_screen();
  auto listed = screen->list_monitors();
  ASSERT_TRUE(listed.ok()) << listed.error();
  MonitorInfo m = listed->front();
  PlainWindow under("Some Editor", {600, 400, 300, 200}, 0xcc2222);
  ASSERT_TRUE(screen->exclude_from_capture("Tesmora Recorder").ok());
  under.map();
  PlainWindow widget("Tesmora Recorder", {650, 450, 100, 50}, 0x22cc22);
  PlainWindow other("Other window of ours", {800, 450, 50, 50}, 0x2222cc);
  widget.map();
  other.map();
  // The user sees the widget; the capture shows what lies under it.
  const std::array<uint8_t, 3> red{0xcc, 0x22, 0x22}, blue{0x22, 0x22, 0xcc};
  ASSERT_TRUE(wait_until([&] {
    auto image = screen->capture_monitor(m);
    return image.ok() && rgb_at(*image, 820, 470) == blue;
  }));
  auto image = screen->capture_monitor(m);
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(rgb_at(*image, 700, 470), red);
  EXPECT_EQ(rgb_at(*image, 651, 451), red);
  EXPECT_EQ(rgb_at(*image, 748, 498), red);
  EXPECT_EQ(rgb_at(*image, 820, 470), blue);
}

TEST(X11WindowInfo, OwnWindowsAndTheWindowUnderThePointer) {
  auto info = make_x11_window_info();
  PlainWindow ours("Ours", {50, 60, 120, 80}, 0x777777);
  ours.map();
  auto own = info->own_windows();
  ASSERT_TRUE(own.ok()) << own.error();
  bool found = false;
  for (const auto& w : *own) found |= w.visible && w.x == 50 && w.y == 60 && w.width == 120 && w.height == 80;
  EXPECT_TRUE(found);

  XTestDriver input;
  input.move(100, 100);
  // Without a window manager the focus follows the pointer.
  auto fg = info->foreground_window();
  ASSERT_TRUE(fg.ok()) << fg.error();
  EXPECT_EQ(fg->title, "Ours");
  EXPECT_EQ(fg->executable_path, std::filesystem::read_symlink("/proc/self/exe").string());
}

// A manual step is taken from the recorder widget: the step names the
// window the user worked in, the topmost one of another program.
TEST(X11WindowInfo, TheUsersWindowWhileOneOfOursHasTheFocus) {
  auto info = make_x11_window_info();
  Program editor({"xmessage", "-geometry", "300x120+400+300", "-title", "Report draft", "some text"});
  ASSERT_TRUE(editor.started());
  XTestDriver input;
  input.move(450, 350);
  ASSERT_TRUE(wait_until([&] { return info->user_window().value_or(ForegroundWindow{}).title == "Report draft"; }));
  PlainWindow widget("Tesmora Recorder", {420, 320, 240, 60}, 0x223344);
  widget.map();
  input.move(500, 340);
  // The focus follows the pointer onto our window; the user's stays named.
  ASSERT_TRUE(
      wait_until([&] { return info->foreground_window().value_or(ForegroundWindow{}).title == "Tesmora Recorder"; }));
  auto user = info->user_window();
  ASSERT_TRUE(user.ok()) << user.error();
  EXPECT_EQ(user->title, "Report draft");
}

TEST(KeyTranslator, LayoutsModifiersAndDeadKeys) {
  struct Press {
    uint32_t evdev;
    KeyName key;
    std::optional<std::string> text;
  };
  struct Row {
    const char* layout;
    const char* variant;
    std::vector<Press> presses;  // each key stays down until the row ends
  };
  const std::vector<Row> rows = {
      {"us", "", {{KEY_A, KeyName::KeyA, "a"}}},
      {"us", "", {{KEY_LEFTSHIFT, KeyName::ShiftLeft, std::nullopt}, {KEY_A, KeyName::KeyA, "A"}}},
      {"us", "", {{KEY_LEFTCTRL, KeyName::ControlLeft, std::nullopt}, {KEY_S, KeyName::KeyS, "\x13"}}},
      {"us", "", {{KEY_ENTER, KeyName::Return, "\r"}, {KEY_F5, KeyName::F5, std::nullopt}}},
      {"us", "intl", {{KEY_APOSTROPHE, KeyName::Quote, std::nullopt}, {KEY_E, KeyName::KeyE, "\u00e9"}}},
      {"fr", "", {{KEY_Q, KeyName::KeyA, "a"}, {KEY_LEFTMETA, KeyName::MetaLeft, std::nullopt}}},
      {"us", "", {{KEY_KP7, KeyName::Kp7, std::nullopt}, {KEY_RIGHTALT, KeyName::AltGr, std::nullopt}}},
      // Shift+Tab gives ISO_Left_Tab, which xkbcommon gives no text: it is
      // still the Tab key typing a tab.
      {"us", "", {{KEY_TAB, KeyName::Tab, "\t"}}},
      {"us", "", {{KEY_LEFTSHIFT, KeyName::ShiftLeft, std::nullopt}, {KEY_TAB, KeyName::Tab, "\t"}}},
  };
  for (const auto& row : rows) {
    auto keys = KeyTranslator::from_names(row.layout, row.variant);
    ASSERT_TRUE(keys.ok()) << keys.error();
    for (const auto& press : row.presses) {
      const uint32_t code = press.evdev + 8;
      EXPECT_EQ((*keys)->key_of(code), InputKey::named(press.key)) << row.layout << " " << press.evdev;
      EXPECT_EQ((*keys)->press(code), press.text) << row.layout << " " << press.evdev;
    }
  }
  auto keys = KeyTranslator::from_names("us", "");
  EXPECT_EQ((*keys)->key_of(300), InputKey::unknown(300));
}

TEST(X11Input, SeesEveryKeyAndButton) {
  auto input = make_x11_input();
  std::mutex mutex;
  std::vector<InputEvent> events;
  std::thread listener([&] {
    auto listened = input->listen([&](const InputEvent& e) {
      std::lock_guard lock(mutex);
      events.push_back(e);
    });
    EXPECT_TRUE(listened.ok()) << listened.error();
  });
  auto count = [&] {
    std::lock_guard lock(mutex);
    return events.size();
  };
  // The context starts asynchronously: inject until the first move is seen.
  XTestDriver x;
  ASSERT_TRUE(wait_until([&] {
    x.move(11, 12);
    x.move(10, 10);
    return count() > 0;
  }));
  {
    std::lock_guard lock(mutex);
    events.clear();
  }
  x.click(300, 200, 1);
  x.click(310, 210, 3);
  x.click(310, 210, 4);
  x.type("aB");
  x.key(XK_Return);
  ASSERT_TRUE(wait_until([&] { return count() >= 15; }));
  input->stop();
  listener.join();

  std::vector<std::string> seen;
  for (const auto& e : events) {
    switch (e.kind) {
      case InputEventKind::PointerMove:
        seen.push_back("move " + std::to_string(int(e.x)) + "," + std::to_string(int(e.y)));
        break;
      case InputEventKind::ButtonPress: seen.push_back("press " + std::to_string(int(e.button))); break;
      case InputEventKind::ButtonRelease: seen.push_back("release " + std::to_string(int(e.button))); break;
      case InputEventKind::Wheel: seen.push_back("wheel"); break;
      case InputEventKind::KeyPress: seen.push_back("key " + e.text.value_or("-")); break;
      case InputEventKind::KeyRelease: seen.push_back("up"); break;
    }
  }
  // Moves of the start-up probe may still arrive before the script.
  auto first = std::find(seen.begin(), seen.end(), "move 300,200");
  seen.erase(seen.begin(), first);
  EXPECT_EQ(seen,
            (std::vector<std::string>{"move 300,200", "press 0", "release 0", "move 310,210", "press 1", "release 1",
                                      "wheel", "key a", "up", "key -", "key B", "up", "up", "key \r", "up"}));
}

// The layouts change after listening began (setxkbmap), then the user
// switches to the second one: a key gives the text of the layout in use.
TEST(X11Input, TypedTextFollowsLayoutChangesAndSwitches) {
  auto input = make_x11_input();
  std::mutex mutex;
  std::vector<std::string> texts;
  std::thread listener([&] {
    auto listened = input->listen([&](const InputEvent& e) {
      std::lock_guard lock(mutex);
      if (e.kind == InputEventKind::KeyPress) texts.push_back(e.text.value_or("-"));
      if (e.kind == InputEventKind::PointerMove) texts.push_back("move");
    });
    EXPECT_TRUE(listened.ok()) << listened.error();
  });
  auto last_text = [&] {
    std::lock_guard lock(mutex);
    return texts.empty() ? std::string() : texts.back();
  };
  XTestDriver x;
  ASSERT_TRUE(wait_until([&] {
    x.move(11, 12);
    return last_text() == "move";
  }));
  X11Connection x11;
  auto set_layouts = [](const char* layouts) {
    return std::system((std::string("setxkbmap -layout ") + layouts).c_str()) == 0;
  };
  ASSERT_TRUE(set_layouts("us,ru"));
  x.key(XK_q);
  ASSERT_TRUE(wait_until([&] { return last_text() == "q"; }));
  XkbLockGroup(x11.get(), XkbUseCoreKbd, 1);
  XSync(x11.get(), False);
  // The switch reaches the listener on its own connection: a key typed at
  // once may still come first, as with a person who types at XTest speed.
  EXPECT_TRUE(wait_until([&] {
    x.key(XK_q);
    return last_text() == "\u0439";
  })) << last_text();
  XkbLockGroup(x11.get(), XkbUseCoreKbd, 0);
  XSync(x11.get(), False);
  EXPECT_TRUE(wait_until([&] {
    x.key(XK_q);
    return last_text() == "q";
  })) << last_text();
  input->stop();
  listener.join();
  EXPECT_TRUE(set_layouts("us"));
}

}  // namespace
}  // namespace tesmora::platform::linux_backend::test
