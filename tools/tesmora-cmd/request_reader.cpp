/*
 * Turns input lines into work for the headless shell and keeps count of the calls still
 * unanswered. The reading thread sorts each line into a call or a control; a call travels with a
 * DriverReply, which writes the answer and lowers the count, possibly from another thread. That
 * count, guarded by mutex_, lets a "wait" line or the end of input hold the reader until it is
 * zero.
 */
#include "request_reader.h"

#include <atomic>
#include <future>
#include <memory>
#include <string>

#include "util/json_depth.h"

namespace tesmora::cmd {
namespace {

using Json = nlohmann::ordered_json;

// Writes the answer of one call as {"id":…,"ok":…} or {"id":…,"err":…}.
class DriverReply final : public platform::Reply {
 public:
  // Counts the call on construction, before it is posted, so a quick answer cannot lower the count
  // first. The writer and reader are held by reference and must outlive each reply.
  DriverReply(Json id, ProtocolWriter& out, RequestReader& reader) : id_(std::move(id)), out_(out), reader_(reader) {
    reader_.call_started();
  }
  void resolve(Json value) override { finish({{"id", id_}, {"ok", std::move(value)}}); }
  void reject(std::string message) override { finish({{"id", id_}, {"err", std::move(message)}}); }

 private:
  void finish(Json record) {
    // Only the first answer counts. A second one would lower outstanding_ again, and a wait could
    // end early or miss zero.
    if (answered_.exchange(true)) return;
    // Written before the count drops, so a finished wait means the record is already out.
    out_.write(record);
    reader_.call_answered();
  }

  Json id_;
  ProtocolWriter& out_;
  RequestReader& reader_;
  std::atomic<bool> answered_{false};
};

}  // namespace

void RequestReader::call_started() {
  std::lock_guard lock(mutex_);
  ++outstanding_;
}

void RequestReader::call_answered() {
  {
    std::lock_guard lock(mutex_);
    --outstanding_;
  }
  // Notified after unlocking, so the woken thread need not block on the mutex again.
  changed_.notify_all();
}

void RequestReader::protocol_error(const std::string& text, int number) {
  out_.write({{"protocol_error", text}, {"line", number}});
}

void RequestReader::handle_call(const Json& request, int number) {
  auto cmd = request.find("cmd");
  if (cmd == request.end() || !cmd->is_string()) return protocol_error("\"cmd\" must be a text", number);
  platform::Invocation invocation;
  invocation.command = cmd->get<std::string>();
  if (auto args = request.find("args"); args != request.end()) invocation.args = *args;
  invocation.window_label = "main";
  // handle_line has checked that "id" exists, which [] on a const object requires. Its value may
  // be of any JSON type and is echoed unchanged.
  invocation.reply = std::make_shared<DriverReply>(request["id"], out_, *this);
  shell_.post_invocation(std::move(invocation));
}

void RequestReader::handle_control(const Json& request, int number) {
  const Json& ctl = request["ctl"];
  if (ctl == "window_event") {
    // A missing field becomes null and fails the same type check as a wrong one.
    auto label = request.value("label", Json());
    auto kind = request.value("kind", Json());
    if (!label.is_string()) return protocol_error("\"label\" must be a text", number);
    if (kind == "focus") {
      auto focused = request.value("focused", Json());
      if (!focused.is_boolean()) return protocol_error("\"focused\" must be true or false", number);
      shell_.post_window_event(label, platform::WindowEventKind::Focus, focused.get<bool>());
    } else if (kind == "close") {
      shell_.post_window_event(label, platform::WindowEventKind::CloseRequested);
    } else {
      protocol_error("\"kind\" must be \"focus\" or \"close\"", number);
    }
  } else if (ctl == "wait") {
    // The calls before it are answered before a line after it is read, so
    // that one run can make calls that exclude each other one by one.
    wait_for_loop();
    // The count covers calls only; window events and second instances rely on the loop wait before
    // this.
    wait_for_answers();
  } else if (ctl == "second_instance") {
    std::vector<std::string> args;
    if (auto a = request.find("args"); a != request.end()) {
      if (!a->is_array()) return protocol_error("\"args\" must be a list of texts", number);
      for (const auto& item : *a) {
        if (!item.is_string()) return protocol_error("\"args\" must be a list of texts", number);
        args.push_back(item.get<std::string>());
      }
    }
    auto cwd = request.value("cwd", Json("."));
    if (!cwd.is_string()) return protocol_error("\"cwd\" must be a text", number);
    shell_.post_second_instance(std::move(args), cwd.get<std::string>());
  } else if (ctl == "clock") {
    auto offset = request.value("offset_seconds", Json());
    // 600 and -600 pass; 1.5 and "600" are refused.
    if (!offset.is_number_integer()) return protocol_error("\"offset_seconds\" must be a whole number", number);
    set_clock_offset_(offset.get<int64_t>());
  } else {
    protocol_error("unknown control line", number);
  }
}

void RequestReader::handle_line(const std::string& line, int number) {
  if (line.find_first_not_of(" \t\r") == std::string::npos) return;
  if (!json_depth_within(line)) return protocol_error(std::string(kJsonTooDeep), number);
  // With exceptions off, bad JSON gives a discarded value, tested next.
  Json request = Json::parse(line, nullptr, false);
  if (request.is_discarded() || !request.is_object()) return protocol_error("not a JSON object", number);
  // "ctl" wins when a line also has "id" or "cmd".
  if (request.contains("ctl")) return handle_control(request, number);
  if (!request.contains("id")) return protocol_error("a call needs an \"id\"", number);
  handle_call(request, number);
}

// Everything posted so far has been delivered once this returns.
void RequestReader::wait_for_loop() {
  // A promise cannot be copied; sharing it keeps the lambda copyable and the promise alive until
  // set_value returns.
  auto reached = std::make_shared<std::promise<void>>();
  auto future = reached->get_future();
  shell_.run_on_main([reached] { reached->set_value(); });
  future.wait();
}

void RequestReader::wait_for_answers() {
  std::unique_lock lock(mutex_);
  // The predicate also handles answers that arrived before the wait, and spurious wake-ups.
  changed_.wait(lock, [&] { return outstanding_ == 0; });
}

void RequestReader::run(std::istream& in) {
  int number = 0;
  // Blank lines are numbered too: a bad line after one call and one blank is reported as 3.
  for (std::string line; std::getline(in, line);) handle_line(line, ++number);
  wait_for_loop();
  wait_for_answers();
  // Background work of the start (the autostart entry, a library's first
  // sync) is finished before the driver ends, as its tests expect.
  shell_.end_of_input(0);
}

}  // namespace tesmora::cmd
