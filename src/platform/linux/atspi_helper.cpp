#include "platform/linux/atspi_helper.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/linux/atspi_accessibility.h"
#include "platform/linux/desktop_accessibility.h"
#include "platform/linux/element_snapshot.h"
#include "platform/linux/press_time_windows.h"
#include "platform/linux/proc_program_location.h"
#include "platform/linux/rest_looks.h"
#include "platform/linux/x11_windows.h"

extern char** environ;

namespace tesmora::platform::linux_backend {
namespace {

using HelperJson = nlohmann::json;

// Answers at most this long; snapshots are bounded well below it.
constexpr std::size_t kMaxAnswerBytes = 4u << 20;

HelperJson hint_json(const WindowHint& hint) {
  HelperJson out = {{"known", hint.known}, {"title", hint.title}, {"menu", hint.menu}};
  out["pid"] = hint.pid ? HelperJson(*hint.pid) : HelperJson(nullptr);
  if (hint.client)
    out["client"] = HelperJson::array({hint.client->x, hint.client->y, hint.client->width, hint.client->height});
  if (hint.frame_extents) out["frame_extents"] = *hint.frame_extents;
  return out;
}

class HelperAccessibility final : public Accessibility {
 public:
  HelperAccessibility(std::filesystem::path helper, std::chrono::milliseconds timeout,
                      std::optional<std::filesystem::path> switch_record)
      : helper_(std::move(helper)), timeout_(timeout) {
    if (switch_record) {
      switch_ = std::make_unique<DesktopAccessibility>(std::move(*switch_record));
      switch_->restore_left_over();
    }
    listener_ = rest_looks().add([this](int x, int y, uint64_t changes) { look_at_rest(x, y, changes); });
  }
  ~HelperAccessibility() override {
    rest_looks().remove(listener_);
    std::lock_guard lock(mutex_);
    stop();
  }

  // A press where the pointer rested, with nothing changed since, is
  // answered by the look taken at the rest: by the time of this call the
  // program may have acted on the click and closed what was clicked.
  Status element_at_point(int32_t x, int32_t y, const Visitor& visit) override {
    std::lock_guard lock(mutex_);
    if (const HelperJson* looked = rest_.find(x, y, press_time_windows().changes_at_press(x, y))) {
      auto element = element_from_snapshot(*looked);
      visit(element.get());
      return {};
    }
    Display* d = display();
    const WindowHint hint = d ? window_hint_at(d, x, y) : WindowHint{};
    return ask({{"op", "at_point"}, {"x", x}, {"y", y}, {"hint", hint_json(hint)}}, visit);
  }

  void follow_pointer(bool on) override {
    rest_looks().follow(listener_, on);
    if (!on) {
      std::lock_guard lock(mutex_);
      rest_.clear();
    }
  }

  void keep_desktop_accessible(bool on) override {
    if (switch_) switch_->keep_on(on);
  }

  Status focused_element(const Visitor& visit) override {
    std::lock_guard lock(mutex_);
    Display* d = display();
    const WindowHint hint = d ? focused_window_hint(d) : WindowHint{};
    return ask({{"op", "focused"}, {"hint", hint_json(hint)}}, visit);
  }

 private:
  Display* display() {
    if (!x11_) x11_ = std::make_unique<X11Connection>();
    return *x11_ ? x11_->get() : nullptr;
  }

  // On the rest looks' thread: the element under the resting pointer, in
  // the window on top now.
  void look_at_rest(int x, int y, uint64_t changes) {
    std::lock_guard lock(mutex_);
    // Where the tree cannot be read (no accessibility bus, a helper that
    // does not answer), looking ahead would only keep the clicks waiting.
    if (failing_) return;
    const uint64_t presses = press_time_windows().presses();
    Display* d = display();
    const WindowHint hint = d ? window_hint_now(d, x, y) : WindowHint{};
    HelperJson element;
    auto asked = ask({{"op", "at_point"}, {"x", x}, {"y", y}, {"hint", hint_json(hint)}}, nullptr,
                     [&](HelperJson answer) { element = std::move(answer); });
    // A press or a change that came while the tree was read may be in what
    // was read (a drop-down's list opened by the press), and so may a press
    // made at this rest before the look began (a click right after the
    // pointer stopped): such a look says nothing of the press.
    const std::optional<uint64_t> pressed = press_time_windows().changes_at_last_press();
    if (press_time_windows().presses() != presses || rest_looks().changes() != changes || pressed == changes) return;
    if (asked) rest_.keep(RestLook<HelperJson>{x, y, changes, std::move(element)}, pressed);
  }

  Status ask(const HelperJson& request, const Visitor& visit, const std::function<void(HelperJson)>& keep = nullptr) {
    Status asked = ask_helper(request, visit, keep);
    failing_ = !asked.ok();
    return asked;
  }

  Status ask_helper(const HelperJson& request, const Visitor& visit, const std::function<void(HelperJson)>& keep) {
    TRY(start());
    auto line = exchange(request.dump() + "\n");
    if (!line) {
      stop();
      return err(line.error());
    }
    HelperJson answer = HelperJson::parse(*line, nullptr, false);
    if (answer.is_discarded() || !answer.is_object()) {
      stop();
      return err("the accessibility helper answered nonsense");
    }
    if (auto it = answer.find("error"); it != answer.end())
      return err(it->is_string() ? it->get<std::string>() : "error");
    if (keep) {
      keep(answer.value("element", HelperJson()));
      return {};
    }
    auto element = element_from_snapshot(answer.value("element", HelperJson()));
    visit(element.get());
    return {};
  }

  Status start() {
    if (pid_ > 0) return {};
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return err("cannot create a socket pair");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    std::string path = helper_.string();
    char* argv[] = {path.data(), nullptr};
    const int rc = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      pid_ = -1;
      close(fds[0]);
      return err("cannot start the accessibility helper " + path + ": " + std::strerror(rc));
    }
    socket_ = fds[0];
    buffer_.clear();
    return {};
  }

  void stop() {
    if (socket_ >= 0) close(socket_);
    socket_ = -1;
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

  // Sends one request and reads one answer line within the time-out.
  Result<std::string> exchange(const std::string& request) {
    for (std::size_t sent = 0; sent < request.size();) {
      const ssize_t n = send(socket_, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return err("the accessibility helper is gone");
      sent += static_cast<std::size_t>(n);
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout_;
    for (;;) {
      if (auto end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      if (buffer_.size() > kMaxAnswerBytes) return err("the accessibility helper answered too much");
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return err("the accessibility helper did not answer in time");
      pollfd p{socket_, POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) continue;
      char chunk[8192];
      const ssize_t n = recv(socket_, chunk, sizeof(chunk), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return err("the accessibility helper is gone");
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  const std::filesystem::path helper_;
  const std::chrono::milliseconds timeout_;
  std::unique_ptr<DesktopAccessibility> switch_;
  int listener_ = 0;
  // The last query failed: no looks ahead until one succeeds again.
  bool failing_ = false;
  // What the helper answered for a resting pointer.
  KeptLooks<HelperJson> rest_;
  // One query at a time, as on the in-process service's one thread.
  std::mutex mutex_;
  pid_t pid_ = -1;
  int socket_ = -1;
  std::string buffer_;
  std::unique_ptr<X11Connection> x11_;
};

}  // namespace

std::shared_ptr<Accessibility> make_atspi_helper_accessibility(std::filesystem::path helper,
                                                               std::chrono::milliseconds answer_timeout,
                                                               std::optional<std::filesystem::path> switch_record) {
  return std::make_shared<HelperAccessibility>(std::move(helper), answer_timeout, std::move(switch_record));
}

std::filesystem::path atspi_helper_beside_executable() {
  return running_program_file().parent_path() / "tesmora-atspi-helper";
}

}  // namespace tesmora::platform::linux_backend
