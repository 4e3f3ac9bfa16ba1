#pragma once

// What a test can see of a chromium process from outside: its profile
// folder and the processes that still belong to it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/headless_browser.h"
#include "util/read_file.h"

namespace tesmora::platform {

// With read(2): a stream throws when the process ends during the read.
inline std::string read_file(const std::filesystem::path& p) { return read_whole_file(p).value_or(""); }

// The profile folder of a running browser, from its command line.
inline std::string profile_of(int pid) {
  std::string cmdline = read_file("/proc/" + std::to_string(pid) + "/cmdline");
  const std::string key = "--user-data-dir=";
  auto at = cmdline.find(key);
  if (at == std::string::npos) return {};
  at += key.size();
  return cmdline.substr(at, cmdline.find('\0', at) - at);
}

// Processes that are still running (not zombies waiting for init) and
// belong to the browser: in its process group or naming its profile folder.
inline int live_browser_processes(int pid, const std::string& profile) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = read_file(entry.path() / "stat");
    auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    int ppid = 0, pgid = 0;
    rest >> state >> ppid >> pgid;
    if (state == 'Z' || state == 'X') continue;
    std::string cmdline = read_file(entry.path() / "cmdline");
    if (pgid == pid || (!profile.empty() && cmdline.find(profile) != std::string::npos)) ++count;
  }
  return count;
}

// Checks, once the browser is dropped, that nothing of it is left.
struct Leftovers {
  int pid = 0;
  std::string profile;
  void note(const Browser& browser) {
    pid = browser.process_id();
    profile = profile_of(pid);
    ASSERT_FALSE(profile.empty());
    ASSERT_GT(live_browser_processes(pid, profile), 0);
  }
  void expect_none() const {
    EXPECT_EQ(live_browser_processes(pid, profile), 0) << "a browser process outlived its browser";
    EXPECT_FALSE(std::filesystem::exists(profile)) << profile;
  }
};

}  // namespace tesmora::platform
