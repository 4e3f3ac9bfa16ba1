// The desktop's accessibility switch around recordings of tesmora-cmd
// --desktop, on the session bus of the test run (scripts/with-session.sh):
// on while a recording runs, as it was before once it stops, the driver
// ends, or a driver that was killed mid-recording is started again.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "e2e/guides/cmd_session.h"
#include "support/temp_dir.h"

namespace tesmora::e2e {
namespace {

const std::string kGuide = "2d3c4b5a-6978-4a1b-9c2d-3e4f5a6b7c8d";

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
