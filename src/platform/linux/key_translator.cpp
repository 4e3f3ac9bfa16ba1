/*
 * Turns X key codes into two separate things: the name of the key, for shortcuts, and the text it
 * types, for input. key_of only reads the xkb state, while press and release also move it, so
 * modifiers are right only if both are called for each key in the order the events happened. Text
 * goes through a compose state first, which joins dead keys with the letter after them, and falls
 * back to the plain keymap. A translator is built from the X server's keyboard or from layout
 * names; set_group and reload_from_x11 then let it follow a change of group or of the whole
 * keymap.
 */
#include "platform/linux/key_translator.h"

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <string_view>
#include <utility>

namespace tesmora::platform::linux_backend {
namespace {

// X key codes are evdev codes plus 8.
constexpr uint32_t kEvdevOffset = 8;

// Goes by position alone: KEY_Q is the key at that place whatever the layout types with it. A code
// not listed gives none, which key_of turns into an unknown key that keeps its X code.
std::optional<KeyName> physical_key(uint32_t evdev) {
  switch (evdev) {
    case KEY_ESC: return KeyName::Escape;
    case KEY_1: return KeyName::Num1;
    case KEY_2: return KeyName::Num2;
    case KEY_3: return KeyName::Num3;
    case KEY_4: return KeyName::Num4;
    case KEY_5: return KeyName::Num5;
    case KEY_6: return KeyName::Num6;
    case KEY_7: return KeyName::Num7;
    case KEY_8: return KeyName::Num8;
    case KEY_9: return KeyName::Num9;
    case KEY_0: return KeyName::Num0;
    case KEY_MINUS: return KeyName::Minus;
    case KEY_EQUAL: return KeyName::Equal;
    case KEY_BACKSPACE: return KeyName::Backspace;
    case KEY_TAB: return KeyName::Tab;
    case KEY_Q: return KeyName::KeyQ;
    case KEY_W: return KeyName::KeyW;
    case KEY_E: return KeyName::KeyE;
    case KEY_R: return KeyName::KeyR;
    case KEY_T: return KeyName::KeyT;
    case KEY_Y: return KeyName::KeyY;
    case KEY_U: return KeyName::KeyU;
    case KEY_I: return KeyName::KeyI;
    case KEY_O: return KeyName::KeyO;
    case KEY_P: return KeyName::KeyP;
    case KEY_LEFTBRACE: return KeyName::LeftBracket;
    case KEY_RIGHTBRACE: return KeyName::RightBracket;
    case KEY_ENTER: return KeyName::Return;
    case KEY_LEFTCTRL: return KeyName::ControlLeft;
    case KEY_A: return KeyName::KeyA;
    case KEY_S: return KeyName::KeyS;
    case KEY_D: return KeyName::KeyD;
    case KEY_F: return KeyName::KeyF;
    case KEY_G: return KeyName::KeyG;
    case KEY_H: return KeyName::KeyH;
    case KEY_J: return KeyName::KeyJ;
    case KEY_K: return KeyName::KeyK;
    case KEY_L: return KeyName::KeyL;
    case KEY_SEMICOLON: return KeyName::SemiColon;
    case KEY_APOSTROPHE: return KeyName::Quote;
    case KEY_GRAVE: return KeyName::BackQuote;
    case KEY_LEFTSHIFT: return KeyName::ShiftLeft;
    case KEY_BACKSLASH: return KeyName::BackSlash;
    case KEY_Z: return KeyName::KeyZ;
    case KEY_X: return KeyName::KeyX;
    case KEY_C: return KeyName::KeyC;
    case KEY_V: return KeyName::KeyV;
    case KEY_B: return KeyName::KeyB;
    case KEY_N: return KeyName::KeyN;
    case KEY_M: return KeyName::KeyM;
    case KEY_COMMA: return KeyName::Comma;
    case KEY_DOT: return KeyName::Dot;
    case KEY_SLASH: return KeyName::Slash;
    case KEY_RIGHTSHIFT: return KeyName::ShiftRight;
    case KEY_KPASTERISK: return KeyName::KpMultiply;
    case KEY_LEFTALT: return KeyName::Alt;
    case KEY_SPACE: return KeyName::Space;
    case KEY_CAPSLOCK: return KeyName::CapsLock;
    case KEY_F1: return KeyName::F1;
    case KEY_F2: return KeyName::F2;
    case KEY_F3: return KeyName::F3;
    case KEY_F4: return KeyName::F4;
    case KEY_F5: return KeyName::F5;
    case KEY_F6: return KeyName::F6;
    case KEY_F7: return KeyName::F7;
    case KEY_F8: return KeyName::F8;
    case KEY_F9: return KeyName::F9;
    case KEY_F10: return KeyName::F10;
    case KEY_NUMLOCK: return KeyName::NumLock;
    case KEY_SCROLLLOCK: return KeyName::ScrollLock;
    case KEY_KP7: return KeyName::Kp7;
    case KEY_KP8: return KeyName::Kp8;
    case KEY_KP9: return KeyName::Kp9;
    case KEY_KPMINUS: return KeyName::KpMinus;
    case KEY_KP4: return KeyName::Kp4;
    case KEY_KP5: return KeyName::Kp5;
    case KEY_KP6: return KeyName::Kp6;
    case KEY_KPPLUS: return KeyName::KpPlus;
    case KEY_KP1: return KeyName::Kp1;
    case KEY_KP2: return KeyName::Kp2;
    case KEY_KP3: return KeyName::Kp3;
    case KEY_KP0: return KeyName::Kp0;
    case KEY_KPDOT: return KeyName::KpDelete;
    // The extra key of ISO keyboards, between the left Shift and the bottom letter row.
    case KEY_102ND: return KeyName::IntlBackslash;
    case KEY_F11: return KeyName::F11;
    case KEY_F12: return KeyName::F12;
    case KEY_KPENTER: return KeyName::KpReturn;
    case KEY_RIGHTCTRL: return KeyName::ControlRight;
    case KEY_KPSLASH: return KeyName::KpDivide;
    case KEY_SYSRQ: return KeyName::PrintScreen;
    case KEY_RIGHTALT: return KeyName::AltGr;
    case KEY_HOME: return KeyName::Home;
    case KEY_UP: return KeyName::UpArrow;
    case KEY_PAGEUP: return KeyName::PageUp;
    case KEY_LEFT: return KeyName::LeftArrow;
    case KEY_RIGHT: return KeyName::RightArrow;
    case KEY_END: return KeyName::End;
    case KEY_DOWN: return KeyName::DownArrow;
    case KEY_PAGEDOWN: return KeyName::PageDown;
    case KEY_INSERT: return KeyName::Insert;
    case KEY_DELETE: return KeyName::Delete;
    case KEY_PAUSE: return KeyName::Pause;
    case KEY_LEFTMETA: return KeyName::MetaLeft;
    case KEY_RIGHTMETA: return KeyName::MetaRight;
    case KEY_FN: return KeyName::Function;
    default: return std::nullopt;
  }
}

// The compose table of the user's locale; the C locale has none, so it
// falls back to the common UTF-8 table, which composes the usual dead keys.
xkb_compose_table* compose_table(xkb_context* context) {
  const char* locale = nullptr;
  // This is the order in which POSIX lets the variables override one another; one set to an empty
  // string counts as unset.
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(var);
    if (value && *value) {
      locale = value;
      break;
    }
  }
  std::string_view name = locale ? locale : "";
  // With no variable set the name is empty, so this line also keeps a null locale from reaching
  // xkbcommon.
  if (name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.")) locale = "en_US.UTF-8";
  auto* table = xkb_compose_table_new_from_locale(context, locale, XKB_COMPOSE_COMPILE_NO_FLAGS);
  // Second try for a locale that has no table of its own. The result may still be null, and the
  // constructor then makes no compose state.
  if (!table) table = xkb_compose_table_new_from_locale(context, "en_US.UTF-8", XKB_COMPOSE_COMPILE_NO_FLAGS);
  return table;
}

// No bytes becomes none rather than an empty string, so that press can tell a key without text by
// testing the optional.
std::optional<std::string> utf8_of(const char* bytes, int length) {
  if (length <= 0) return std::nullopt;
  return std::string(bytes, static_cast<std::size_t>(length));
}

}  // namespace

// Takes over the caller's reference to the context, keymap and state; the destructor gives them
// back, so the caller must not unref them after this.
KeyTranslator::KeyTranslator(xkb_context* context, xkb_keymap* keymap, xkb_state* state)
    : context_(context), keymap_(keymap), state_(state) {
  if (auto* table = compose_table(context_)) {
    compose_ = xkb_compose_state_new(table, XKB_COMPOSE_STATE_NO_FLAGS);
    // The compose state holds its own reference to the table, so the one from compose_table is
    // dropped here.
    xkb_compose_table_unref(table);
  }
}

KeyTranslator::~KeyTranslator() {
  if (compose_) xkb_compose_state_unref(compose_);
  xkb_state_unref(state_);
  xkb_keymap_unref(keymap_);
  xkb_context_unref(context_);
}

namespace {

// The core keyboard's keymap and state as the server has them now.
Result<std::pair<xkb_keymap*, xkb_state*>> read_x11_keymap(xkb_context* context, xcb_connection_t* connection) {
  int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
  if (device < 0) return err("no core keyboard");
  xkb_keymap* keymap = xkb_x11_keymap_new_from_device(context, connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS);
  // The state is made from the device, not blank, so modifiers already held or locked and the
  // current group are in it from the start.
  xkb_state* state = keymap ? xkb_x11_state_new_from_device(keymap, connection, device) : nullptr;
  if (!state) {
    if (keymap) xkb_keymap_unref(keymap);
    return err("cannot read the keyboard layout");
  }
  return std::pair{keymap, state};
}

}  // namespace

Result<std::unique_ptr<KeyTranslator>> KeyTranslator::from_x11(xcb_connection_t* connection) {
  // The extension has to be set up on the connection before the keyboard queries in
  // read_x11_keymap can work. The null arguments are results not needed here.
  if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                   XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
    return err("the X server has no XKB extension");
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (!context) return err("xkbcommon context failed");
  auto read = read_x11_keymap(context, connection);
  if (!read) {
    // No translator owns the context yet, so it is released by hand on this path.
    xkb_context_unref(context);
    return err(read.error());
  }
  return std::unique_ptr<KeyTranslator>(new KeyTranslator(context, read->first, read->second));
}

// Builds the keymap from names alone, without an X server; its state starts with no modifier down
// and in the first group.
Result<std::unique_ptr<KeyTranslator>> KeyTranslator::from_names(const std::string& layout,
                                                                 const std::string& variant) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (!context) return err("xkbcommon context failed");
  // The fields left null make xkbcommon use its defaults. The two set below borrow the strings'
  // memory, which is needed only during the compile call.
  xkb_rule_names names{};
  names.layout = layout.c_str();
  names.variant = variant.c_str();
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  xkb_state* state = keymap ? xkb_state_new(keymap) : nullptr;
  if (!state) {
    if (keymap) xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return err("cannot compile the layout " + layout);
  }
  return std::unique_ptr<KeyTranslator>(new KeyTranslator(context, keymap, state));
}

InputKey KeyTranslator::key_of(uint32_t x_keycode) const {
  // Letters follow the layout (the key that types "a" is KeyA), so that
  // shortcuts read as the user sees them; every other key its position.
  const xkb_keysym_t* syms = nullptr;
  const xkb_layout_index_t layout = xkb_state_key_get_layout(state_, x_keycode);
  // Level 0 is the key without Shift, so the name stays the same whatever modifiers are down. A
  // key with no symbol or several at that level is named by position instead.
  if (layout != XKB_LAYOUT_INVALID && xkb_keymap_key_get_syms_by_level(keymap_, x_keycode, layout, 0, &syms) == 1) {
    const xkb_keysym_t sym = xkb_keysym_to_lower(syms[0]);
    static constexpr KeyName kLetters[] = {
        KeyName::KeyA, KeyName::KeyB, KeyName::KeyC, KeyName::KeyD, KeyName::KeyE, KeyName::KeyF, KeyName::KeyG,
        KeyName::KeyH, KeyName::KeyI, KeyName::KeyJ, KeyName::KeyK, KeyName::KeyL, KeyName::KeyM, KeyName::KeyN,
        KeyName::KeyO, KeyName::KeyP, KeyName::KeyQ, KeyName::KeyR, KeyName::KeyS, KeyName::KeyT, KeyName::KeyU,
        KeyName::KeyV, KeyName::KeyW, KeyName::KeyX, KeyName::KeyY, KeyName::KeyZ};
    // On a French layout X code 24 types "a", so the index is 0 and the key is KeyA. On a Russian
    // layout its symbol lies outside a to z, and the position below gives 24 - 8 = 16, KeyQ.
    if (sym >= XKB_KEY_a && sym <= XKB_KEY_z) return InputKey::named(kLetters[sym - XKB_KEY_a]);
  }
  // The codes are unsigned, so without this check one below 8 would wrap round to a huge number.
  if (x_keycode >= kEvdevOffset)
    if (auto name = physical_key(x_keycode - kEvdevOffset)) return InputKey::named(*name);
  return InputKey::unknown(x_keycode);
}

// Gives the text this press types, or none. Symbol and text are read before the state is updated,
// so a key acts under the modifiers that were down before it.
std::optional<std::string> KeyTranslator::press(uint32_t x_keycode) {
  std::optional<std::string> text;
  const xkb_keysym_t sym = xkb_state_key_get_one_sym(state_, x_keycode);
  char buffer[64];
  bool composing = false;
  // Modifier keys are ignored by the compose state, so pressing Shift between a dead key and its
  // letter does not break the sequence.
  if (compose_ && sym != XKB_KEY_NoSymbol && xkb_compose_state_feed(compose_, sym) == XKB_COMPOSE_FEED_ACCEPTED) {
    switch (xkb_compose_state_get_status(compose_)) {
      // A dead key types nothing yet: an acute accent gives none here, and the "e" after it
      // arrives as COMPOSED with "é".
      case XKB_COMPOSE_COMPOSING: composing = true; break;
      case XKB_COMPOSE_COMPOSED:
        text = utf8_of(buffer, xkb_compose_state_get_utf8(compose_, buffer, sizeof(buffer)));
        xkb_compose_state_reset(compose_);
        // Here the flag means that the text is settled; without it the plain lookup below would
        // replace "é" with "e".
        composing = true;
        break;
      // The key that breaks a sequence is swallowed along with it, so neither types text. The
      // reset lets the next key start afresh.
      case XKB_COMPOSE_CANCELLED:
        xkb_compose_state_reset(compose_);
        composing = true;
        break;
      case XKB_COMPOSE_NOTHING: break;
    }
  }
  // This lookup applies the held modifiers, Control too: Ctrl+C gives the control character 3, not
  // "c".
  if (!composing) text = utf8_of(buffer, xkb_state_key_get_utf8(state_, x_keycode, buffer, sizeof(buffer)));
  // Shift+Tab yields ISO_Left_Tab, a keysym without a character: it is the
  // Tab key, and types a tab like Tab itself.
  if (!composing && !text && sym == XKB_KEY_ISO_Left_Tab) text = "\t";
  // Must stay after the lookups above; it is what makes a Shift or Control pressed now count for
  // the next key.
  xkb_state_update_key(state_, x_keycode, XKB_KEY_DOWN);
  return text;
}

// Undoes the state change of press; a release left out would keep a modifier down for the keys
// that follow. The compose state is not touched, so letting go of a dead key does not end its
// sequence.
void KeyTranslator::release(uint32_t x_keycode) { xkb_state_update_key(state_, x_keycode, XKB_KEY_UP); }

void KeyTranslator::set_group(int32_t base, int32_t latched, int32_t locked) {
  // The call replaces modifiers and groups together, so the current modifiers are read back and
  // passed in unchanged. With set_group(0, 0, 1) the second layout becomes active and a held Shift
  // stays held.
  xkb_state_update_mask(state_, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
                        xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
                        xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED), static_cast<xkb_layout_index_t>(base),
                        static_cast<xkb_layout_index_t>(latched), static_cast<xkb_layout_index_t>(locked));
}

Status KeyTranslator::reload_from_x11(xcb_connection_t* connection) {
  // The new keymap is read before the old one is released: if this fails, the function returns
  // here and the translator goes on with what it had. The compose state is kept in either case, so
  // a sequence already begun goes on.
  auto [keymap, state] = TRY(read_x11_keymap(context_, connection));
  xkb_state_unref(state_);
  xkb_keymap_unref(keymap_);
  keymap_ = keymap;
  state_ = state;
  return {};
}

}  // namespace tesmora::platform::linux_backend
