// tesmora-cmd: the core and its start-up behind the headless shell, driven by
// JSON lines on standard input (see request_reader.h). Protocol lines go to
// --protocol-out (default: standard output); the program's own output stays
// as the program writes it.

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/run.h"
#include "platform/linux/atspi_accessibility.h"
#include "platform/linux/atspi_helper.h"
#include "platform/linux/chromium_devtools.h"
#include "platform/linux/inotify_folder_watcher.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/system_identity.h"
#include "platform/linux/x11_input.h"
#include "platform/linux/x11_screen.h"
#include "platform/linux/x11_window_info.h"
#include "platform/linux/xdg_autostart.h"
#include "platform/linux/xdg_folders.h"
#include "platform/testing/fixed_identity.h"
#include "platform/testing/headless_shell.h"
#include "platform/testing/recording_opener.h"
#include "protocol_writer.h"
#include "request_reader.h"
#include "util/step_hook.h"

namespace {

using namespace tesmora;

struct Options {
  std::string protocol_out;
  std::optional<std::string> machine_id;
  std::optional<std::string> host_name;
  // The real X11 input, screen, window and accessibility services on
  // $DISPLAY, so a recording can be driven from request lines.
  bool desktop = false;
  // Ends the process at once (exit code 99, no clean-up, as a crash would)
  // when a restore or a merge reaches this step.
  std::optional<std::string> crash_at_step;
  // This machine's clock runs this many seconds ahead (behind when
  // negative) of the system's; a control line moves it later.
  int64_t clock_offset = 0;
};

// The system clock moved by an offset: a machine whose clock is wrong.
class OffsetClock final : public platform::Clock {
 public:
  explicit OffsetClock(int64_t seconds) : offset_(seconds) {}
  Timestamp now() const override {
    return system_->now() + std::chrono::duration_cast<TimestampDuration>(std::chrono::seconds(offset_.load()));
  }
  void set(int64_t seconds) { offset_.store(seconds); }

 private:
  std::shared_ptr<platform::Clock> system_ = platform::linux_backend::make_system_clock();
  std::atomic<int64_t> offset_;
};

constexpr const char* kUsage =
    "usage: tesmora-cmd [--desktop] [--protocol-out PATH] [--machine-id ID] [--host-name NAME] "
    "[--crash-at-step STEP] [--clock-offset SECONDS] < requests\n";

std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--desktop") {
      options.desktop = true;
      continue;
    }
    if (i + 1 >= argc) return std::nullopt;
    const std::string value = argv[++i];
    if (flag == "--protocol-out") {
      options.protocol_out = value;
    } else if (flag == "--machine-id") {
      options.machine_id = value;
    } else if (flag == "--host-name") {
      options.host_name = value;
    } else if (flag == "--crash-at-step") {
      options.crash_at_step = value;
    } else if (flag == "--clock-offset") {
      try {
        options.clock_offset = std::stoll(value);
      } catch (...) {
        return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// The options replace what the system would say; what they leave out is read
// from the system.
std::shared_ptr<platform::SystemIdentity> make_identity(const Options& options) {
  auto system = platform::linux_backend::make_system_identity();
  if (!options.machine_id && !options.host_name) return system;
  return std::make_shared<platform::testing::FixedIdentity>(
      options.machine_id ? options.machine_id : system->machine_guid(),
      options.host_name ? options.host_name : system->host_name());
}

}  // namespace

int main(int argc, char** argv) {
  auto options = parse_options(argc, argv);
  if (!options) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (options->crash_at_step) {
    set_step_hook([at = *options->crash_at_step](std::string_view step) {
      if (step == at) ::_exit(99);
    });
  }
  std::puts("Main: Starting application...");
  std::fflush(stdout);
  ::signal(SIGPIPE, SIG_IGN);

  cmd::ProtocolWriter out(options->protocol_out);
  if (!out.ok()) {
    std::fprintf(stderr, "tesmora-cmd: cannot write %s: %s\n", options->protocol_out.c_str(), std::strerror(errno));
    return 2;
  }
  platform::testing::HeadlessShell shell([&out](const platform::Json& record) { out.write(record); });
  auto opener = std::make_shared<platform::testing::RecordingOpener>();
  opener->on_request([&out](const platform::testing::RecordingOpener::Request& request) {
    out.write({{"opener", request.kind}, {"path", request.path.native()}});
  });

  platform::Services services;
  auto clock = std::make_shared<OffsetClock>(options->clock_offset);
  services.clock = clock;
  services.folders = platform::linux_backend::make_xdg_folders();
  services.identity = make_identity(*options);
  services.opener = opener;
  services.autostart = platform::linux_backend::make_xdg_autostart("Tesmora");
  services.headless_browser = platform::linux_backend::make_chromium_devtools();
  services.folder_watcher = platform::linux_backend::make_inotify_folder_watcher();
  if (options->desktop) {
    services.input = platform::linux_backend::make_x11_input();
    services.screen = platform::linux_backend::make_x11_screen();
    // As the program reads the tree: through its helper, with the desktop's
    // accessibility switched on while a recording runs.
    std::optional<std::filesystem::path> switch_record;
    if (auto state = services.folders->state_dir()) switch_record = *state / "desktop-accessibility.json";
    services.accessibility = platform::linux_backend::make_atspi_helper_accessibility(
        platform::linux_backend::atspi_helper_beside_executable(), std::chrono::seconds(10), std::move(switch_record));
    services.window_info = platform::linux_backend::make_x11_window_info();
  }

  cmd::RequestReader reader(shell, out, [clock](int64_t seconds) { clock->set(seconds); });
  std::thread input([&reader] { reader.run(std::cin); });
  input.detach();

  const int code = app::run(shell, std::move(services));
  out.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  // The input thread may still wait for a line that never comes.
  std::_Exit(code);
}
