#pragma once

// Child processes of the end-to-end tests: started with an argument list and
// an environment of their own, waited for with a generous hang guard.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tesmora::e2e {

using Environment = std::map<std::string, std::string>;

// The test's own environment with `changes` applied (an empty value removes).
Environment environment_with(const Environment& changes);

class Process {
 public:
  // Starts `args` (program first). With capture, standard output and error
  // go to files read by output().
  Process(std::vector<std::string> args, const Environment& env, bool capture = true);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  // The exit code, or nullopt when it has not ended within `limit`. A
  // process killed by a signal gives 128 + the signal.
  std::optional<int> wait(std::chrono::seconds limit = std::chrono::seconds(60));
  bool running();
  void kill();
  std::string output() const;  // standard output
  std::string errors() const;  // standard error

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string out_file_, err_file_;
};

// Polls `ready` until it holds or `limit` passes (a guard against hanging,
// not a measure of speed).
template <typename F>
bool eventually(F ready, std::chrono::seconds limit = std::chrono::seconds(60)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (ready()) return true;
    struct timespec pause {
      0, 50'000'000
    };
    nanosleep(&pause, nullptr);
  }
  return ready();
}

}  // namespace tesmora::e2e
