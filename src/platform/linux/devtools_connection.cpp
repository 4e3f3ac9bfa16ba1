/*
 * Exchanges DevTools messages, JSON texts each ended by a zero byte, with the browser over one
 * socket. Callers write from their own threads, while a single reader thread splits the incoming
 * bytes and hands answers to waiting calls by id and events to expectations and the event handler.
 * mutex_ guards the tables of waiting calls, the expectations and the failure, and every wait
 * sleeps on the one cv_. The first failure is final: it ends all waits and refuses later calls. An
 * event must be expected before the command that causes it is sent, and waited for afterwards.
 */
#include "platform/linux/devtools_connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/linux/json_members.h"

namespace tesmora::platform::linux_backend {

namespace {

constexpr std::string_view kClosed = "Browser connection closed";

// An answer's "error" object as the error's text.
std::string error_text(const Json& e) {
  // A message "Not found" with data "node 7" reads "Not found: node 7"; data that is not text is
  // left out.
  std::string text = e.value("message", std::string("DevTools error"));
  if (auto d = e.find("data"); d != e.end() && d->is_string()) text += ": " + d->get<std::string>();
  return text;
}

int millis_until(DevtoolsConnection::Clock::time_point t) {
  // A deadline already past gives 0, so poll returns at once; one 5 s away gives 1000, so a
  // polling thread looks at the stop flag and the failure again about every second.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - DevtoolsConnection::Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1000));
}

}  // namespace

DevtoolsConnection::DevtoolsConnection(int fd, Clock::time_point deadline, std::string deadline_text,
                                       std::function<void()> on_deadline, EventHandler on_event)
    : fd_(fd),
      deadline_(deadline),
      deadline_text_(std::move(deadline_text)),
      on_deadline_(std::move(on_deadline)),
      on_event_(std::move(on_event)) {
  // Started in the body, when all members the reader uses are initialised.
  reader_ = std::thread([this] { reader_loop(); });
}

DevtoolsConnection::~DevtoolsConnection() { stop(); }

// Must not run on the reader thread, so not from the event handler: the thread would join itself.
// The lock is let go before the join because the reader takes it too. The descriptor is shut down
// but not closed here.
void DevtoolsConnection::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
  }
  // Wakes the reader's poll with an end of file.
  ::shutdown(fd_, SHUT_RDWR);
  if (reader_.joinable()) reader_.join();
  fail(std::string(kClosed));
}

std::optional<std::string> DevtoolsConnection::failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

void DevtoolsConnection::fail(std::string why) {
  std::lock_guard lock(mutex_);
  // The first reason is kept, so the closing that follows a time-out does not hide it.
  if (!failure_) failure_ = std::move(why);
  cv_.notify_all();
}

Status DevtoolsConnection::write_all(const std::string& data) {
  // Held for the whole message, as a partial send would otherwise let another thread's bytes in
  // between. failure() takes mutex_ inside, so callers must not hold that one here.
  std::lock_guard wlock(write_mutex_);
  std::size_t done = 0;
  while (done < data.size()) {
    if (auto f = failure()) return err(*f);
    ssize_t n = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (Clock::now() >= deadline_) {
        // Runs with write_mutex_ held, so the callback must not send on this connection. The
        // reader may call it as well, so it has to bear a second call.
        on_deadline_();
        fail(deadline_text_);
        return err(deadline_text_);
      }
      pollfd p{fd_, POLLOUT, 0};
      ::poll(&p, 1, millis_until(deadline_));
      continue;
    }
    fail(std::string(kClosed));
    return err(std::string(kClosed));
  }
  return {};
}

std::string DevtoolsConnection::message_text(int id, std::string_view method, Json params,
                                             std::string_view session) const {
  Json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (!session.empty()) message["sessionId"] = session;
  std::string text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
  text.push_back('\0');
  return text;
}

// No slot is made for the id, so handle_message drops the answer.
void DevtoolsConnection::send(std::string_view method, Json params, std::string_view session) {
  int id;
  {
    std::lock_guard lock(mutex_);
    id = next_id_++;
  }
  (void)write_all(message_text(id, method, std::move(params), session));
}

Result<Json> DevtoolsConnection::call(std::string_view method, Json params, std::string_view session,
                                      std::optional<Clock::time_point> limit) {
  int id;
  {
    std::lock_guard lock(mutex_);
    if (failure_) return err(*failure_);
    id = next_id_++;
    // The slot exists before the write because the answer can arrive before write_all returns, and
    // an answer without a slot is dropped.
    answers_[id] = std::nullopt;
  }
  if (auto sent = write_all(message_text(id, method, std::move(params), session)); !sent) {
    std::lock_guard lock(mutex_);
    answers_.erase(id);
    return sent.release_error();
  }

  std::unique_lock lock(mutex_);
  auto ready = [&] { return answers_[id].has_value() || failure_.has_value(); };
  // Without a limit the wait still ends at the connection's deadline, when the reader calls
  // fail().
  if (limit) {
    if (!cv_.wait_until(lock, *limit, ready)) {
      answers_.erase(id);
      return err(std::string(method) + " did not answer in time");
    }
  } else {
    cv_.wait(lock, ready);
  }
  std::optional<Json> answer = std::move(answers_[id]);
  answers_.erase(id);
  if (!answer) return err(*failure_);
  if (auto e = answer->find("error"); e != answer->end()) return err(error_text(*e));
  if (auto r = answer->find("result"); r != answer->end()) return Json(std::move(*r));
  return Json::object();
}

// The reader writes straight into `answer`, so the slot is erased on every way out. The returned
// view points into `answer`, which must outlive it unchanged.
Result<std::string_view> DevtoolsConnection::call_keeping_text(std::string_view method, Json params,
                                                               std::string_view session, std::string& answer) {
  int id;
  {
    std::lock_guard lock(mutex_);
    if (failure_) return err(*failure_);
    id = next_id_++;
    text_answers_[id] = TextAnswer{&answer, false};
  }
  if (auto sent = write_all(message_text(id, method, std::move(params), session)); !sent) {
    std::lock_guard lock(mutex_);
    text_answers_.erase(id);
    return sent.release_error();
  }
  {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return text_answers_[id].arrived || failure_.has_value(); });
    // An answer that arrived before the connection failed still counts.
    const bool arrived = text_answers_[id].arrived;
    text_answers_.erase(id);
    if (!arrived) return err(*failure_);
  }
  // An error answer is small: parsed as call() parses it.
  if (auto e = json_member(answer, "error")) {
    const Json error = Json::parse(*e, nullptr, false);
    return err(error_text(error.is_object() ? error : Json::object()));
  }
  if (auto r = json_member(answer, "result")) return *r;
  return std::string_view("{}");
}

DevtoolsConnection::Expectation DevtoolsConnection::expect_event(std::string method, std::string session) {
  auto e = std::make_shared<DevtoolsExpectation>();
  e->method = std::move(method);
  e->session = std::move(session);
  std::lock_guard lock(mutex_);
  expectations_.push_back(e);
  return e;
}

// The expectation stays listed until this call removes it.
Result<Json> DevtoolsConnection::wait(const Expectation& expectation) {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return expectation->params.has_value() || failure_.has_value(); });
  std::erase(expectations_, expectation);
  if (expectation->params) return *expectation->params;
  return err(*failure_);
}

// An answer to call_keeping_text goes to its caller's text as it is; with
// no such call waiting, nothing of the message is read here.
bool DevtoolsConnection::keep_text_answer(std::string_view text) {
  {
    std::lock_guard lock(mutex_);
    if (text_answers_.empty()) return false;
  }
  const auto id_text = json_member(text, "id");
  int id = 0;
  if (!id_text || std::from_chars(id_text->data(), id_text->data() + id_text->size(), id).ec != std::errc()) {
    return false;
  }
  // The lock was free while the id was read, so the slot is looked up afresh.
  std::lock_guard lock(mutex_);
  auto slot = text_answers_.find(id);
  if (slot == text_answers_.end()) return false;
  // Copied, as `text` is a view of the reader's buffer, which is soon cut.
  slot->second.text->assign(text);
  slot->second.arrived = true;
  cv_.notify_all();
  return true;
}

void DevtoolsConnection::handle_message(std::string_view text) {
  if (keep_text_answer(text)) return;
  Json message = Json::parse(text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return;
  if (auto id = message.find("id"); id != message.end() && id->is_number_integer()) {
    std::lock_guard lock(mutex_);
    auto slot = answers_.find(id->get<int>());
    if (slot != answers_.end()) {
      slot->second = std::move(message);
      cv_.notify_all();
    }
    return;
  }
  DevtoolsEvent event;
  event.method = message.value("method", std::string());
  event.session = message.value("sessionId", std::string());
  if (auto p = message.find("params"); p != message.end()) event.params = std::move(*p);
  {
    std::lock_guard lock(mutex_);
    for (auto& e : expectations_) {
      // An expectation keeps the first matching event; one event can fulfil several expectations.
      if (!e->params && e->method == event.method && e->session == event.session) {
        e->params = event.params;
        cv_.notify_all();
      }
    }
  }
  // Called on the reader thread without the lock. The handler may use send(), but call() would
  // wait for an answer that only this thread can deliver.
  if (on_event_) on_event_(event);
}

void DevtoolsConnection::reader_loop() {
  std::string buffer;
  // How much of the buffer holds no zero byte, so a long message in many chunks is searched once.
  // With "ab", a zero byte and "cd", "ab" is handled, "cd" stays and scanned is 2: the next search
  // starts behind it.
  std::size_t scanned = 0;
  char chunk[65536];
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopped_) return;
    }
    if (Clock::now() >= deadline_) {
      on_deadline_();
      fail(deadline_text_);
      return;
    }
    pollfd p{fd_, POLLIN, 0};
    int ready = ::poll(&p, 1, millis_until(deadline_));
    if (ready < 0 && errno != EINTR) {
      fail(std::string(kClosed));
      return;
    }
    // A time-out or a signal goes back to the checks of stop and deadline.
    if (ready <= 0) continue;
    ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    // Zero bytes mean end of file: the browser closed its end, or stop() shut the socket down.
    if (n <= 0) {
      fail(std::string(kClosed));
      return;
    }
    buffer.append(chunk, static_cast<std::size_t>(n));
    std::size_t start = 0;
    for (;;) {
      std::size_t end = buffer.find('\0', scanned);
      if (end == std::string::npos) break;
      handle_message(std::string_view(buffer).substr(start, end - start));
      start = end + 1;
      scanned = start;
    }
    buffer.erase(0, start);
    scanned = buffer.size();
  }
}

}  // namespace tesmora::platform::linux_backend
