// tesmora-cmd --desktop: a recording driven from request lines while real
// clicks come from XTest, on an X server of the test's own.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "e2e/guides/cmd_session.h"
#include "images/decode.h"
#include "images/png_encode.h"
#include "platform/linux/x11_headers.h"
#include "support/x_server.h"

namespace tesmora::e2e {
namespace {

const std::string kGuide = "0f1e2d3c-4b5a-4697-8877-665544332211";

TEST(DesktopRecording, RealClicksBecomeStepsWithScreenshots) {
  test::XServer x("1280x720x24");
  test::TempDir nowhere;
  // No accessibility bus on this display: the instruction is the fallback,
  // the screenshot the display's.
  CmdSession cmd("machine-a", "host-a", {"--desktop"},
                 {"DISPLAY=" + x.name(), "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (nowhere.path() / "bus").string()});
  cmd.ok("start_recording", {{"projectId", kGuide}, {"libraryId", "local"}, {"insertAtIndex", nullptr}});

  Display* display = XOpenDisplay(x.name().c_str());
  ASSERT_NE(display, nullptr);
  auto click = [&](int px, int py) {
    XTestFakeMotionEvent(display, -1, px, py, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
  };
  // The input hook starts listening on its own; a click before that is not
  // seen, so clicks go on, each at a new place, until one became a step.
  Json steps;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int i = 0; steps.empty() && std::chrono::steady_clock::now() < deadline; ++i) {
    click(100 + (i % 10) * 100, 200 + (i / 10 % 5) * 80);
    for (int poll = 0; poll < 50 && steps.empty(); ++poll) {
      steps = cmd.ok("get_steps", {{"projectId", kGuide}});
      if (steps.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  XCloseDisplay(display);
  cmd.ok("stop_recording");
  steps = cmd.ok("get_steps", {{"projectId", kGuide}});
  ASSERT_FALSE(steps.empty()) << cmd.stderr_text();
  const Json& first = steps[0];
  EXPECT_EQ(first["action_type"], "click");
  EXPECT_EQ(first["instruction_raw"], "Click here:");
  auto image = images::read_png_file(cmd.storage_dir() / first["image_path"].get<std::string>());
  ASSERT_TRUE(image.ok()) << image.error();
  EXPECT_EQ(image->width, 1280u);
  EXPECT_EQ(image->height, 720u);
  EXPECT_EQ(cmd.finish(), 0);
}

}  // namespace
}  // namespace tesmora::e2e
