#pragma once

// Reads the driver's input: one JSON object per line, either a page call
//   {"id":1,"cmd":"get_projects","args":{}}
// or a control line
//   {"ctl":"window_event","label":"main","kind":"focus","focused":false}
//   {"ctl":"window_event","label":"main","kind":"close"}
//   {"ctl":"second_instance","args":[],"cwd":"."}
//   {"ctl":"clock","offset_seconds":600}   (this machine's clock, moved)
// and hands each to the headless shell. A line it cannot use is reported as
// {"protocol_error":TEXT,"line":N} and skipped.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <istream>
#include <mutex>

#include "platform/testing/headless_shell.h"
#include "protocol_writer.h"

namespace tesmora::cmd {

class RequestReader {
 public:
  using ClockOffset = std::function<void(int64_t seconds)>;
  RequestReader(platform::testing::HeadlessShell& shell, ProtocolWriter& out, ClockOffset set_clock_offset)
      : shell_(shell), out_(out), set_clock_offset_(std::move(set_clock_offset)) {}

  // Reads to the end of `in`, then waits until every call read has been
  // answered and asks the shell to exit with code 0.
  void run(std::istream& in);

  // Bookkeeping of unanswered calls, used by the replies.
  void call_started();
  void call_answered();

 private:
  void handle_line(const std::string& line, int number);
  void handle_call(const nlohmann::ordered_json& request, int number);
  void handle_control(const nlohmann::ordered_json& request, int number);
  void protocol_error(const std::string& text, int number);
  void wait_for_loop();
  void wait_for_answers();

  platform::testing::HeadlessShell& shell_;
  ProtocolWriter& out_;
  ClockOffset set_clock_offset_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int outstanding_ = 0;
};

}  // namespace tesmora::cmd
