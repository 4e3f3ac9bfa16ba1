#pragma once

// The DevTools protocol over a pipe: JSON messages, each ended by a NUL
// byte. Calls carry an id and wait for the answer with that id; everything
// else is an event. A reader thread receives, answers waiting calls, hands
// events on, and enforces the hard deadline: when it passes, `on_deadline`
// runs (it kills the browser) and every pending and later call fails.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace tesmora::platform::linux_backend {

using Json = nlohmann::ordered_json;

struct DevtoolsEvent {
  std::string method;
  std::string session;  // empty for the browser itself
  Json params;
};

class DevtoolsConnection {
 public:
  using Clock = std::chrono::steady_clock;
  // Runs on the reader thread; may call send() but never call().
  using EventHandler = std::function<void(const DevtoolsEvent&)>;

  DevtoolsConnection(int fd, Clock::time_point deadline, std::string deadline_text, std::function<void()> on_deadline,
                     EventHandler on_event);
  ~DevtoolsConnection();  // stop()
  DevtoolsConnection(const DevtoolsConnection&) = delete;
  DevtoolsConnection& operator=(const DevtoolsConnection&) = delete;

  // Sends a command and waits for its answer (the "result" object), at most
  // until `limit` when given; a protocol error is an error with its message.
  Result<Json> call(std::string_view method, Json params, std::string_view session = {},
                    std::optional<Clock::time_point> limit = std::nullopt);
  // The same, the answer kept as its message text in `answer` (whose memory
  // is reused, call after call) instead of parsed into a tree: for answers
  // of megabytes that come again and again. Gives the text of the answer's
  // "result" object, a view into `answer`.
  Result<std::string_view> call_keeping_text(std::string_view method, Json params, std::string_view session,
                                             std::string& answer);
  // Sends a command without waiting for its answer.
  void send(std::string_view method, Json params, std::string_view session = {});

  // Waits for the first event of `method` on `session` that arrived after
  // the matching expect_event() call.
  using Expectation = std::shared_ptr<struct DevtoolsExpectation>;
  Expectation expect_event(std::string method, std::string session);
  Result<Json> wait(const Expectation& expectation);

  // The reason the connection stopped working, if it did.
  std::optional<std::string> failure() const;
  // Ends the reader thread (idempotent).
  void stop();

 private:
  void reader_loop();
  void handle_message(std::string_view text);
  bool keep_text_answer(std::string_view text);
  std::string message_text(int id, std::string_view method, Json params, std::string_view session) const;
  void fail(std::string why);
  Status write_all(const std::string& data);

  int fd_;
  Clock::time_point deadline_;
  std::string deadline_text_;
  std::function<void()> on_deadline_;
  EventHandler on_event_;

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::map<int, std::optional<Json>> answers_;
  struct TextAnswer {
    std::string* text = nullptr;
    bool arrived = false;
  };
  std::map<int, TextAnswer> text_answers_;
  std::vector<std::shared_ptr<DevtoolsExpectation>> expectations_;
  std::optional<std::string> failure_;
  int next_id_ = 1;

  std::mutex write_mutex_;
  std::thread reader_;
  bool stopped_ = false;
};

struct DevtoolsExpectation {
  std::string method;
  std::string session;
  std::optional<Json> params;
};

}  // namespace tesmora::platform::linux_backend
