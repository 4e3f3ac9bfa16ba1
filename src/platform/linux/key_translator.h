#pragma once

// Turns X key codes into the keys the recorder tells apart and into the
// text they type, with xkbcommon: the keyboard layout, the modifiers and
// dead keys (composed through the locale's Compose table).

#include <memory>
#include <optional>
#include <string>

#include "platform/input.h"
#include "util/result.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct xkb_compose_state;
struct xcb_connection_t;

namespace tesmora::platform::linux_backend {

class KeyTranslator {
 public:
  // The keymap of the X server's core keyboard.
  static Result<std::unique_ptr<KeyTranslator>> from_x11(xcb_connection_t* connection);
  // A keymap by layout names ("us", "de", variant "intl"), for tests.
  static Result<std::unique_ptr<KeyTranslator>> from_names(const std::string& layout, const std::string& variant);
  ~KeyTranslator();
  KeyTranslator(const KeyTranslator&) = delete;
  KeyTranslator& operator=(const KeyTranslator&) = delete;

  InputKey key_of(uint32_t x_keycode) const;
  // The key goes down: the text it types under the state before it, or
  // nullopt (a modifier, a dead key, a key without text). Updates the state.
  std::optional<std::string> press(uint32_t x_keycode);
  void release(uint32_t x_keycode);

  // The server switched the layout group (a layout toggle, a switcher
  // program): text follows the group in use; modifiers stay as tracked.
  void set_group(int32_t base, int32_t latched, int32_t locked);
  // The server's keymap changed (new layouts): read it again.
  Status reload_from_x11(xcb_connection_t* connection);

 private:
  KeyTranslator(xkb_context* context, xkb_keymap* keymap, xkb_state* state);

  xkb_context* context_;
  xkb_keymap* keymap_;
  xkb_state* state_;
  xkb_compose_state* compose_ = nullptr;
};

}  // namespace tesmora::platform::linux_backend
