#pragma once

// Global input: every key and button of the desktop, seen but never altered.
// Linux backend: XRecord on its own X connections, key text through
// xkbcommon (platform/linux/); double: a scripted event stream
// (platform/testing/).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "util/result.h"

namespace tesmora::platform {

// The keys the recorder tells apart. Num0..Num9 are the digit keys of the
// main block, Kp* the numeric keypad, MetaLeft/MetaRight the "Windows"
// (Super) keys. Any other key is Unknown with its raw code.
enum class KeyName : uint8_t {
  Alt,
  AltGr,
  Backspace,
  CapsLock,
  ControlLeft,
  ControlRight,
  Delete,
  DownArrow,
  End,
  Escape,
  F1,
  F10,
  F11,
  F12,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  Home,
  LeftArrow,
  MetaLeft,
  MetaRight,
  PageDown,
  PageUp,
  Return,
  RightArrow,
  ShiftLeft,
  ShiftRight,
  Space,
  Tab,
  UpArrow,
  PrintScreen,
  ScrollLock,
  Pause,
  NumLock,
  BackQuote,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  Num0,
  Minus,
  Equal,
  KeyQ,
  KeyW,
  KeyE,
  KeyR,
  KeyT,
  KeyY,
  KeyU,
  KeyI,
  KeyO,
  KeyP,
  LeftBracket,
  RightBracket,
  KeyA,
  KeyS,
  KeyD,
  KeyF,
  KeyG,
  KeyH,
  KeyJ,
  KeyK,
  KeyL,
  SemiColon,
  Quote,
  BackSlash,
  IntlBackslash,
  KeyZ,
  KeyX,
  KeyC,
  KeyV,
  KeyB,
  KeyN,
  KeyM,
  Comma,
  Dot,
  Slash,
  Insert,
  KpReturn,
  KpMinus,
  KpPlus,
  KpMultiply,
  KpDivide,
  Kp0,
  Kp1,
  Kp2,
  Kp3,
  Kp4,
  Kp5,
  Kp6,
  Kp7,
  Kp8,
  Kp9,
  KpDelete,
  Function,
  Unknown,
};

struct InputKey {
  KeyName name = KeyName::Unknown;
  uint32_t code = 0;  // the raw key code; it only tells Unknown keys apart

  static InputKey named(KeyName n) { return InputKey{n, 0}; }
  static InputKey unknown(uint32_t raw) { return InputKey{KeyName::Unknown, raw}; }
  bool operator==(const InputKey& o) const { return name == o.name && (name != KeyName::Unknown || code == o.code); }
};

enum class InputEventKind { KeyPress, KeyRelease, ButtonPress, ButtonRelease, PointerMove, Wheel };
enum class MouseButton { Left, Right, Middle, Other };

struct InputEvent {
  InputEventKind kind = InputEventKind::PointerMove;
  InputKey key;                             // key press and release
  MouseButton button = MouseButton::Other;  // button press and release
  double x = 0;                             // pointer moves: root coordinates
  double y = 0;
  // Key presses: the characters the key produces under the current layout,
  // modifiers and dead-key state; absent when it produces none (a dead key
  // included).
  std::optional<std::string> text;
};

class InputSource {
 public:
  using Handler = std::function<void(const InputEvent&)>;
  virtual ~InputSource() = default;
  // Delivers every event to `handler` on the calling thread until stop().
  // Fails at once, with a text saying what could not be set up, when the
  // system's input cannot be watched.
  virtual Status listen(const Handler& handler) = 0;
  // Ends a running listen() from any thread.
  virtual void stop() = 0;
};

}  // namespace tesmora::platform
