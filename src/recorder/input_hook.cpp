/*
 * Sorts raw input events into recorded actions. Pointer moves and key releases are followed at any
 * time, while presses count only when recording() holds. Printable text gathers in the shared
 * typing buffer, and a click, shortcut or other key that ends the run first hands it over through
 * flush_typing, so the text goes ahead of the action that followed it. A single left click starts
 * its own task, which a second press can still mark as superseded.
 */
#include "recorder/input_hook.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "recorder/capture.h"
#include "recorder/capture_task.h"
#include "recorder/click_capture_task.h"
#include "recorder/element_description.h"
#include "recorder/key_display_name.h"
#include "recorder/recorder_services.h"
#include "recorder/typing_run.h"
#include "util/text.h"

namespace tesmora::recorder {
namespace {

using platform::InputEventKind;
using platform::InputKey;
using platform::KeyName;
using platform::MouseButton;

// Inclusive: a second press 499 ms after the first still makes a double click, one after 500 ms
// does not.
constexpr uint64_t kDoubleClickMs = 499;
// Compared as a strict bound: an offset of (7, 7) gives 98 and passes, (6, 8) gives exactly 100
// and does not.
constexpr int64_t kDoubleClickDistanceSquared = 100;

// Casting NaN or an out-of-range double to int32_t is undefined behaviour, so those cases are
// settled before the cast: 3e9 becomes 2147483647, and -1.7 becomes -1.
int32_t saturate_to_i32(double v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);  // truncates toward zero
}

bool is_alt(KeyName k) { return k == KeyName::Alt || k == KeyName::AltGr; }
bool is_ctrl(KeyName k) { return k == KeyName::ControlLeft || k == KeyName::ControlRight; }
bool is_shift(KeyName k) { return k == KeyName::ShiftLeft || k == KeyName::ShiftRight; }
bool is_meta(KeyName k) { return k == KeyName::MetaLeft || k == KeyName::MetaRight; }

// The keys without printable output that are steps of their own.
bool is_step_key(KeyName k) {
  // Asked only after the text test, so a Tab that arrives with a control character as its text
  // still becomes a step. A key that is not listed ends the typing run but records nothing.
  switch (k) {
    case KeyName::Return:
    case KeyName::Tab:
    case KeyName::Escape:
    case KeyName::Delete:
    case KeyName::Home:
    case KeyName::End:
    case KeyName::PageUp:
    case KeyName::PageDown:
    case KeyName::LeftArrow:
    case KeyName::RightArrow:
    case KeyName::UpArrow:
    case KeyName::DownArrow:
    case KeyName::F1:
    case KeyName::F2:
    case KeyName::F3:
    case KeyName::F4:
    case KeyName::F5:
    case KeyName::F6:
    case KeyName::F7:
    case KeyName::F8:
    case KeyName::F9:
    case KeyName::F10:
    case KeyName::F11:
    case KeyName::F12: return true;
    default: return false;
  }
}

bool has_control_character(std::string_view text) {
  // Tests code points, not bytes: the second UTF-8 byte of "À" (C3 80) would otherwise look like a
  // control character from 0x80 to 0x9f.
  for (char32_t c : to_u32(text))
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f)) return true;
  return false;
}

void pop_last_character(std::string& text) {
  if (text.empty()) return;
  // For "aé" (61 C3 A9) the index starts at 2, steps back to 1, and the erase leaves "a".
  std::size_t at = text.size() - 1;
  // Step back over UTF-8 continuation bytes to the character's first byte.
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  text.erase(at);
}

uint64_t wall_ms(const platform::Clock& clock) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock.now().time_since_epoch()).count();
  // A time before the epoch becomes 0 instead of wrapping to a huge unsigned value.
  return ms < 0 ? 0 : static_cast<uint64_t>(ms);
}

}  // namespace

InputHook::InputHook(core::App& app, std::shared_ptr<RecorderShared> shared) : app_(app), shared_(std::move(shared)) {}

void InputHook::on_input_event(const platform::InputEvent& event) {
  switch (event.kind) {
    case InputEventKind::PointerMove: return on_pointer_move(event.x, event.y);
    case InputEventKind::ButtonPress: return on_button_press(event.button);
    case InputEventKind::KeyPress: return on_key_press(event);
    case InputEventKind::KeyRelease: return on_key_release(event.key);
    // Clicks are recorded at the press, so the release adds nothing.
    case InputEventKind::ButtonRelease:
    case InputEventKind::Wheel: return;
  }
}

bool InputHook::recording() const { return shared_->is_active.load() && !shared_->is_paused.load(); }

Point InputHook::pointer() const { return Point{shared_->pointer_x.load(), shared_->pointer_y.load()}; }

// Stored even while nothing is recorded, because button presses take their position from here and
// the first click of a recording needs a current one.
void InputHook::on_pointer_move(double x, double y) {
  shared_->pointer_x.store(saturate_to_i32(x));
  shared_->pointer_y.store(saturate_to_i32(y));
}

void InputHook::flush_typing() {
  if (auto run = take_typing_run(*shared_)) submit_typing(app_, shared_, pointer(), std::move(*run));
}

void InputHook::on_button_press(MouseButton button) {
  if (!recording() || (button != MouseButton::Left && button != MouseButton::Right)) return;
  flush_typing();
  Point point = pointer();
  if (button == MouseButton::Right) return submit_capture(app_, shared_, point, "right_click", std::nullopt);
  on_left_press(point);
}

void InputHook::on_left_press(Point point) {
  RecorderShared& s = *shared_;
  const uint64_t now = wall_ms(*app_.services().clock);
  const uint64_t last = s.last_click_ms.load();
  // The wall clock can be set back; the difference then counts as 0 instead of wrapping.
  const uint64_t elapsed = now >= last ? now - last : 0;
  // Widened before subtracting, since the difference of two 32-bit coordinates may not fit in 32
  // bits.
  const int64_t dx = int64_t{point.x} - s.last_click_x.load();
  const int64_t dy = int64_t{point.y} - s.last_click_y.load();
  if (elapsed <= kDoubleClickMs && dx * dx + dy * dy < kDoubleClickDistanceSquared) {
    // If the first press got generation 5, the counter moves on to 6 and 5 is marked superseded,
    // which tells that click's task apart from one still standing alone.
    s.click_generation.fetch_add(1);
    s.superseded_click_generation.store(s.last_single_click_generation.load());
    // Forgetting the time makes a quick third press start a new single click instead of a second
    // double click.
    s.last_click_ms.store(0);
    return submit_capture(app_, shared_, point, "double_click", std::nullopt);
  }
  s.last_click_ms.store(now);
  s.last_click_x.store(point.x);
  s.last_click_y.store(point.y);
  // fetch_add returns the old value, so a counter at 4 gives this click generation 5.
  const uint64_t generation = s.click_generation.fetch_add(1) + 1;
  s.last_single_click_generation.store(generation);
  // Order and selection are fixed here on the hook thread, so they reflect the moment of the press
  // and not the moment the task gets to run.
  ClickRequest request{shared_, point, take_order_at_handover(s), generation, selection_at_handover(app_)};
  // Raised before the spawn; otherwise a stop could read zero and finish while this task has yet
  // to start.
  s.pending_captures.fetch_add(1);
  app_.runtime().spawn("run_click_capture_task", [&app = app_, request = std::move(request)]() mutable {
    run_click_capture_task(app, std::move(request));
  });
}

void InputHook::on_key_press(const platform::InputEvent& event) {
  if (!recording()) return;
  const KeyName k = event.key.name;
  if (is_alt(k)) return shared_->alt_down.store(true);
  if (is_ctrl(k)) return shared_->ctrl_down.store(true);
  if (is_shift(k)) return shared_->shift_down.store(true);
  if (is_meta(k)) {
    // The Win press may lead to a step of its own at release, so the text typed before it is
    // handed over now. The other modifiers leave the run open, as Shift is part of typing
    // capitals.
    flush_typing();
    return shared_->win_down.store(true);
  }
  on_other_key_press(event);
}

void InputHook::on_other_key_press(const platform::InputEvent& event) {
  RecorderShared& s = *shared_;
  // Shift alone makes a shortcut only when the key brings no text: Shift with A types "A", Shift
  // with F5 is "Shift + F5". Ctrl, Alt and Win make one even if text is present.
  if (s.ctrl_down.load() || s.alt_down.load() || s.win_down.load() || (s.shift_down.load() && !event.text))
    return on_shortcut(event.key);
  // Tested ahead of the text, so a Backspace event that carries a character edits the run instead
  // of ending it.
  if (event.key.name == KeyName::Backspace) return backspace();
  if (event.text && !has_control_character(*event.text)) return append_text(*event.text);
  flush_typing();
  if (is_step_key(event.key.name)) submit_capture(app_, shared_, pointer(), "keypress", key_display_name(event.key));
}

void InputHook::on_shortcut(const InputKey& key) {
  RecorderShared& s = *shared_;
  // Keeps the later release of Win from adding a "Win" step after a combination such as "Win + E".
  s.win_combo_used.store(true);
  flush_typing();
  std::string combination;
  // The order is fixed, whatever was pressed first: Shift, then Ctrl, then S still reads "Ctrl +
  // Shift + S".
  if (s.ctrl_down.load()) combination += "Ctrl + ";
  if (s.alt_down.load()) combination += "Alt + ";
  if (s.shift_down.load()) combination += "Shift + ";
  if (s.win_down.load()) combination += "Win + ";
  combination += key_display_name(key);
  submit_capture(app_, shared_, pointer(), "shortcut", std::move(combination));
}

// Shortens the run without ending it. Once the buffer is empty, the next text counts as a new run
// and asks for the focused field again.
void InputHook::backspace() {
  if (auto buffer = lock_state(shared_->typing_buffer); buffer.ok()) pop_last_character(**buffer);
}

void InputHook::append_text(const std::string& text) {
  RecorderShared& s = *shared_;
  // Held until the text is appended; the locks for window, point and noun are taken one at a time
  // inside it.
  auto buffer = lock_state(s.typing_buffer);
  if (!buffer.ok()) return;
  if ((*buffer)->empty()) {
    // The one slow call on this thread: the run's field is asked for once.
    if (auto focused = focused_element_description(accessibility_of(app_))) {
      if (!focused->description.empty())
        if (auto window = lock_state(s.typing_window); window.ok()) **window = focused->description;
      if (focused->point)
        if (auto point = lock_state(s.typing_point); point.ok()) **point = focused->point;
      if (!focused->noun.empty())
        if (auto noun = lock_state(s.typing_noun); noun.ok()) **noun = focused->noun;
      // Written for false as well, so that the mark of an earlier password field does not carry
      // over to this run.
      s.typing_secret.store(focused->is_password);
    }
  }
  **buffer += text;
}

// Has no recording() test at the top, so a modifier released during a pause does not stay marked
// as held.
void InputHook::on_key_release(const InputKey& key) {
  RecorderShared& s = *shared_;
  const KeyName k = key.name;
  if (is_alt(k)) s.alt_down.store(false);
  if (is_ctrl(k)) s.ctrl_down.store(false);
  if (is_shift(k)) s.shift_down.store(false);
  if (is_meta(k)) {
    // The exchange yields the earlier state, so a release whose press was not noted, for example
    // one made during a pause, records no step.
    const bool was_down = s.win_down.exchange(false);
    if (was_down && !s.win_combo_used.load() && recording())
      submit_capture(app_, shared_, pointer(), "keypress", std::string("Win"));
  }
  // Waits for the last modifier: in Ctrl + Win + D, letting go of Ctrl first must not clear the
  // mark while Win is still down.
  if (!s.ctrl_down.load() && !s.alt_down.load() && !s.shift_down.load() && !s.win_down.load())
    s.win_combo_used.store(false);
}

Status spawn_input_hook_thread(core::App& app, std::shared_ptr<RecorderShared> shared) {
  // A program without desktop input (the headless driver) has nothing to
  // listen to.
  if (!app.services().input) return {};
  try {
    // The thread is detached and holds the application by reference, so the application must
    // outlive it.
    std::thread([&app, shared = std::move(shared)]() mutable {
      // Copied out first, because shared is moved into the hook below.
      const RecorderLines lines = shared->tuning.lines;
      auto input = app.services().input;
      InputHook hook(app, std::move(shared));
      // The callback refers to the hook on this thread's stack, so it is valid only until listen
      // returns.
      auto listened = input->listen([&hook](const platform::InputEvent& event) { hook.on_input_event(event); });
      if (!listened) lines.err(fmt::format("Error listening for events: {}", listened.error()));
    }).detach();
  } catch (const std::system_error&) {
    return err("failed to spawn thread");
  }
  return {};
}

}  // namespace tesmora::recorder
