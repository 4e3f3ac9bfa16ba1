// The desktop's accessibility switch around recordings of tesmora-cmd
// --desktop: on while a recording runs, as it was before once it stops, the
// driver ends, or a driver that was killed mid-recording is started again.
// The test has an X server and a session bus of its own: recordings of other
// tests running beside it switch the test run's own desktop on and off.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "e2e/guides/cmd_session.h"
#include "support/temp_dir.h"
#include "support/x_server.h"

namespace tesmora::e2e {
namespace {

const std::string kGuide = "2d3c4b5a-6978-4a1b-9c2d-3e4f5a6b7c8d";

// A session bus of the test's own, on `display`; the services it starts (the
// accessibility bus launcher, the settings it keeps the switch in) keep their
// files under `home`. This process and the drivers it starts use it.
class OwnSessionBus {
 public:
  OwnSessionBus(const std::string& display, const std::filesystem::path& home) {
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE);
    g_subprocess_launcher_setenv(launcher, "DISPLAY", display.c_str(), TRUE);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME"}) {
      const auto dir = home / name;
      std::filesystem::create_directories(dir);
      std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
      g_subprocess_launcher_setenv(launcher, name, dir.c_str(), TRUE);
    }
    daemon_ = g_subprocess_launcher_spawn(launcher, nullptr, "dbus-daemon", "--session", "--nofork",
                                          "--print-address=1", nullptr);
    g_object_unref(launcher);
    if (!daemon_) return;
    // The daemon prints its address once it accepts connections.
    GDataInputStream* lines = g_data_input_stream_new(g_subprocess_get_stdout_pipe(daemon_));
    char* line = g_data_input_stream_read_line(lines, nullptr, nullptr, nullptr);
    g_object_unref(lines);
    if (line) address_ = line;
    g_free(line);
    if (!address_.empty()) {
      setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
      setenv("DISPLAY", display.c_str(), 1);
    }
  }
  ~OwnSessionBus() {
    if (!daemon_) return;
    g_subprocess_force_exit(daemon_);
    g_subprocess_wait(daemon_, nullptr, nullptr);
    g_object_unref(daemon_);
  }
  OwnSessionBus(const OwnSessionBus&) = delete;
  OwnSessionBus& operator=(const OwnSessionBus&) = delete;

  bool up() const { return !address_.empty(); }

 private:
  GSubprocess* daemon_ = nullptr;
  std::string address_;
};

GVariant* status_call(const char* method, GVariant* args, const GVariantType* reply) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return nullptr;
  GVariant* out = g_dbus_connection_call_sync(bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                                              method, args, reply, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  g_object_unref(bus);
  return out;
}

std::optional<bool> enabled() {
  GVariant* reply = status_call("Get", g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"), G_VARIANT_TYPE("(v)"));
  if (!reply) return std::nullopt;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  const bool on = g_variant_get_boolean(value);
  g_variant_unref(value);
  g_variant_unref(reply);
  return on;
}

void set_enabled(bool on) {
  GVariant* reply =
      status_call("Set", g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(on)), nullptr);
  ASSERT_NE(reply, nullptr);
  g_variant_unref(reply);
}

void start(CmdSession& cmd) {
  cmd.ok("start_recording", {{"projectId", kGuide}, {"libraryId", "local"}, {"insertAtIndex", nullptr}});
}

// Each case begins from a state of the switch and ends a recording one way;
// afterwards the switch is as it was.
TEST(DesktopAccessibility, OnWhileRecordingAndAsBeforeAfterwards) {
  test::XServer x("1280x720x24");
  test::TempDir bus_home;
  OwnSessionBus bus(x.name(), bus_home.path());
  ASSERT_TRUE(bus.up()) << "cannot start a session bus";
  if (!enabled()) GTEST_SKIP() << "no accessibility bus launcher on the session bus";
  const bool original = *enabled();
  struct Case {
    const char* how;
    bool before;
  };
  for (const Case& c : {Case{"stopped", false}, Case{"driver ended", false}, Case{"killed, then started again", false},
                        Case{"stopped while it was on already", true}}) {
    SCOPED_TRACE(c.how);
    set_enabled(c.before);
    test::TempDir root;
    const std::string how = c.how;
    {
      CmdSession cmd("machine-a", "host-a", {"--desktop"}, {}, root.path());
      start(cmd);
      EXPECT_EQ(enabled(), true);
      if (how == "stopped" || how == "stopped while it was on already") {
        cmd.ok("stop_recording");
        EXPECT_EQ(enabled(), c.before);
        // A second recording switches it on again.
        start(cmd);
        EXPECT_EQ(enabled(), true);
        cmd.ok("stop_recording");
        EXPECT_EQ(enabled(), c.before);
      }
      if (how == "killed, then started again") {
        cmd.kill_now();
        // Nothing put it back: the next start does.
        EXPECT_EQ(enabled(), true);
      } else {
        EXPECT_EQ(cmd.finish(), 0);
        EXPECT_EQ(enabled(), c.before);
      }
    }
    if (how == "killed, then started again") {
      CmdSession again("machine-a", "host-a", {"--desktop"}, {}, root.path());
      again.ok("get_recording_status");
      EXPECT_EQ(enabled(), c.before);
      EXPECT_FALSE(std::filesystem::exists(root.path() / "state" / "tesmora" / "desktop-accessibility.json"));
      EXPECT_EQ(again.finish(), 0);
      EXPECT_EQ(enabled(), c.before);
    }
  }
  set_enabled(original);
}

}  // namespace
}  // namespace tesmora::e2e
