#pragma once

// A recording through the real input hook, screen and accessibility, as the
// program records: the tree is read by the helper process, told the window
// that was on top at each press seen by this process's input hook.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "linux/x11_fixtures.h"
#include "platform/accessibility.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "support/recorder_harness.h"
#include "support/temp_dir.h"
#include "util/rgba_image.h"

namespace tesmora::platform::linux_backend::test {

// The X11 input for a recording hook thread, which can be stopped and waited
// for before the core it calls goes (the hook thread is detached).
class ObservedInput final : public InputSource {
 public:
  ObservedInput();
  Status listen(const Handler& handler) override;
  void stop() override { inner_->stop(); }
  // Until listen() has returned, at most 20 s.
  bool stop_and_wait();

 private:
  std::shared_ptr<InputSource> inner_;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool listening_ = false;
  bool done_ = false;
};

class LiveRecording {
 public:
  LiveRecording();
  // Stops the input hook before the core it calls goes.
  ~LiveRecording();
  bool started() const { return started_; }
  Accessibility& a11y() { return *a11y_; }
  Screen& screen() { return *screen_; }
  // Until n steps are stored and no capture is pending.
  bool stored(std::size_t n);
  // A person types slower than XTest: the hook has the run (and asked for
  // its field at the first key) before the next key moves the focus.
  bool typed(const std::string& text);
  // (action kind, instruction) of every stored step, once the recording
  // stopped; every step but typing has the screenshot of its monitor.
  std::vector<std::pair<std::string, std::string>> stop();
  // The screenshot of the stored step (in order), once stopped.
  RgbaImage screenshot(std::size_t index);
  // The process names of the stored steps (in order), once stopped.
  const std::vector<std::string>& processes() const { return processes_; }

  XTestDriver x;

 private:
  tesmora::test::TempDir switch_dir_;
  std::shared_ptr<ObservedInput> input_;
  std::shared_ptr<Screen> screen_;
  std::shared_ptr<Accessibility> a11y_;
  std::unique_ptr<recorder::test::RecorderHarness> h_;
  std::vector<std::string> images_;
  std::vector<std::string> processes_;
  bool started_ = false;
};

}  // namespace tesmora::platform::linux_backend::test
