/*
 * Runs a recorder harness on the real X11 input, screen and window information, with accessibility
 * read through the helper process. The constructor starts the recording and the input hook, then
 * returns once a pointer move has come through the hook or the wait has run out, which started()
 * tells. Tests then drive the desktop, wait with stored() or typed(), and call stop(), which
 * collects the steps and fills the lists that screenshot() and processes() read. ObservedInput
 * wraps the input source so that the detached hook thread can be waited for before the harness is
 * destroyed.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "linux/live_recording.h"

#include "images/decode.h"
#include "images/png_encode.h"
#include "platform/linux/atspi_helper.h"
#include "platform/linux/x11_input.h"
#include "platform/linux/x11_screen.h"
#include "platform/linux/x11_window_info.h"
#include "recorder/input_hook.h"
#include "recorder/recording_control.h"

namespace tesmora::platform::linux_backend::test {
namespace {

const std::string kGuide = "7c6b5a49-3827-4165-9f0e-d1c2b3a49586";

}  // namespace

ObservedInput::ObservedInput() : inner_(make_x11_input()) {}

Status ObservedInput::listen(const Handler& handler) {
  {
    std::lock_guard lock(mutex_);
    // Set before the inner call, which blocks, so stop_and_wait() knows there is a listener to
    // wait for. If listen() was never called, it returns true at once.
    listening_ = true;
  }
  Status status = inner_->listen(handler);
  std::lock_guard lock(mutex_);
  done_ = true;
  ended_.notify_all();
  return status;
}

bool ObservedInput::stop_and_wait() {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::unique_lock lock(mutex_);
  // A stop before listen() got going is repeated until it takes.
  while (listening_ && !done_ && std::chrono::steady_clock::now() < limit) {
    // Released while stopping, because listen() needs the mutex to report its end.
    lock.unlock();
    inner_->stop();
    lock.lock();
    ended_.wait_for(lock, std::chrono::milliseconds(50), [&] { return done_; });
  }
  return !listening_ || done_;
}

LiveRecording::LiveRecording()
    : input_(std::make_shared<ObservedInput>()),
      screen_(make_x11_screen()),
      // As the program records: the desktop's accessibility switched on
      // while the recording runs.
      a11y_(make_atspi_helper_accessibility(ATSPI_HELPER_PATH, std::chrono::seconds(10),
                                            switch_dir_.path() / "desktop-accessibility.json")) {
  recorder::test::HarnessOptions options;
  options.monitors = screen_->list_monitors().value();
  options.services = [this](Services& s) {
    s.input = input_;
    s.screen = screen_;
    s.accessibility = a11y_;
    s.window_info = make_x11_window_info();
  };
  h_ = std::make_unique<recorder::test::RecorderHarness>(options);
  h_->add_guide(kGuide);
  h_->start(kGuide);
  // The hook may not be listening yet when the first moves are sent, so each attempt sends them
  // again. Going to (7, 9) first makes the move to (8, 8) a real motion every time.
  started_ = recorder::spawn_input_hook_thread(*h_->app, h_->recorder).ok() && wait_until([&] {
               x.move(7, 9);
               x.move(8, 8);
               return h_->recorder->pointer_x.load() == 8 && h_->recorder->pointer_y.load() == 8;
             });
}

LiveRecording::~LiveRecording() { input_->stop_and_wait(); }

bool LiveRecording::stored(std::size_t n) {
  return wait_until([&] { return h_->recorder->pending_captures.load() == 0 && h_->steps(kGuide).size() >= n; });
}

bool LiveRecording::typed(const std::string& text) {
  return wait_until([&] { return recorder::test::get(h_->recorder->typing_buffer) == text; });
}

std::vector<std::pair<std::string, std::string>> LiveRecording::stop() {
  EXPECT_TRUE(recorder::stop_recording(*h_->app, *h_->state).ok());
  std::vector<std::pair<std::string, std::string>> got;
  images_.clear();
  processes_.clear();
  for (const auto& step : h_->steps(kGuide)) {
    got.emplace_back(*step.action_type, *step.instruction_raw);
    // Pushed for typing steps too, before the `continue`, so that an index means the same step in
    // all three lists.
    images_.push_back(step.image_path);
    processes_.push_back(step.process_name.value_or(""));
    if (*step.action_type == "typing") continue;
    auto image = images::read_png_file(h_->storage() / step.image_path);
    EXPECT_TRUE(image.ok()) << step.image_path;
    if (image.ok()) {
      EXPECT_EQ(std::make_pair(image->width, image->height), std::make_pair(1920u, 1080u));
    }
  }
  return got;
}

RgbaImage LiveRecording::screenshot(std::size_t index) {
  if (index >= images_.size()) return RgbaImage();
  auto image = images::read_png_file(h_->storage() / images_[index]);
  return image.ok() ? std::move(*image) : RgbaImage();
}

}  // namespace tesmora::platform::linux_backend::test
