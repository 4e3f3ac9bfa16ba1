#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/run.h"
#include "platform/linux/atspi_helper.h"
#include "platform/linux/chromium_devtools.h"
#include "platform/linux/file_manager_opener.h"
#include "platform/linux/gtk_shell.h"
#include "platform/linux/inotify_folder_watcher.h"
#include "platform/linux/proc_program_location.h"
#include "platform/linux/system_clock.h"
#include "platform/linux/system_identity.h"
#include "platform/linux/x11_input.h"
#include "platform/linux/x11_screen.h"
#include "platform/linux/x11_window_info.h"
#include "platform/linux/xdg_autostart.h"
#include "platform/linux/xdg_folders.h"

int main(int argc, char** argv) {
  std::puts("Main: Starting application...");
  std::fflush(stdout);

  using namespace tesmora;
  platform::linux_backend::GtkShell shell({std::vector<std::string>(argv, argv + argc), nullptr, nullptr});
  platform::Services services;
  services.clock = platform::linux_backend::make_system_clock();
  services.folders = platform::linux_backend::make_xdg_folders();
  services.identity = platform::linux_backend::make_system_identity();
  services.opener = platform::linux_backend::make_file_manager_opener();
  services.autostart = platform::linux_backend::make_xdg_autostart("Tesmora");
  services.headless_browser = platform::linux_backend::make_chromium_devtools();
  services.folder_watcher = platform::linux_backend::make_inotify_folder_watcher();
  services.input = platform::linux_backend::make_x11_input();
  services.screen = platform::linux_backend::make_x11_screen();
  // GTK's accessibility bridge holds libatspi's connection in this process:
  // the tree is read by a helper process.
  // What the desktop's accessibility switch was before a recording is kept
  // among the user's working state, so that a run that crashed is mended by
  // the next start.
  std::optional<std::filesystem::path> switch_record;
  if (auto state = services.folders->state_dir()) switch_record = *state / "desktop-accessibility.json";
  services.accessibility = platform::linux_backend::make_atspi_helper_accessibility(
      platform::linux_backend::atspi_helper_beside_executable(), std::chrono::seconds(10), std::move(switch_record));
  services.window_info = platform::linux_backend::make_x11_window_info();
  services.program = platform::linux_backend::make_proc_program_location();
  return app::run(shell, std::move(services));
}
