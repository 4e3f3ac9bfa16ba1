#pragma once

// A private desktop session for one test: an X server (Xvfb, 1920 x 1080),
// the user's folders in a fresh temporary folder and a D-Bus session bus of
// its own, so focus, single-instance names and stored data never meet
// another test's.

#include <filesystem>
#include <memory>
#include <string>

#include "e2e/shell/process.h"
#include "support/temp_dir.h"
#include "support/x_server.h"

namespace tesmora::e2e {

class DesktopSession {
 public:
  DesktopSession();
  ~DesktopSession();

  const Environment& env() const { return env_; }
  const std::string& display() const { return display_; }
  std::filesystem::path home() const { return dir_.path() / "home"; }
  std::filesystem::path data_home() const { return dir_.path() / "data"; }
  std::filesystem::path config_home() const { return dir_.path() / "config"; }

 private:
  test::TempDir dir_;
  test::XServer x_;
  pid_t bus_pid_ = -1;
  std::string display_;
  Environment env_;
};

}  // namespace tesmora::e2e
