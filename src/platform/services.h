#pragma once

// The platform services the core is given at start. The program fills them
// with the Linux backends, tests and the headless driver with doubles.

#include <memory>

#include "platform/accessibility.h"
#include "platform/autostart.h"
#include "platform/clock.h"
#include "platform/folder_watcher.h"
#include "platform/folders.h"
#include "platform/headless_browser.h"
#include "platform/identity.h"
#include "platform/input.h"
#include "platform/opener.h"
#include "platform/program_location.h"
#include "platform/screen.h"
#include "platform/window_info.h"

namespace tesmora::platform {

struct Services {
  std::shared_ptr<Clock> clock;
  std::shared_ptr<Folders> folders;
  std::shared_ptr<SystemIdentity> identity;
  std::shared_ptr<Opener> opener;
  std::shared_ptr<Autostart> autostart;
  std::shared_ptr<HeadlessBrowser> headless_browser;
  // Team folders of team libraries.
  std::shared_ptr<FolderWatcher> folder_watcher;
  // The recorder's: global input, monitors and capture, the accessibility
  // tree, and what it learns of top-level windows.
  std::shared_ptr<InputSource> input;
  std::shared_ptr<Screen> screen;
  std::shared_ptr<Accessibility> accessibility;
  std::shared_ptr<WindowInfo> window_info;
  // The updater's: which installation an update replaces.
  std::shared_ptr<ProgramLocation> program;
};

}  // namespace tesmora::platform
