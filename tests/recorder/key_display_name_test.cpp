/*
 * Checks the labels under which keys appear in instructions, and when two keys count as equal. A
 * key is either a named one or an unknown one that carries its numeric code, and both tests cover
 * the two forms.
 */
#include <gtest/gtest.h>

#include "recorder/key_display_name.h"

namespace tesmora::recorder {
namespace {

using platform::InputKey;
using platform::KeyName;

TEST(KeyDisplayName, Table) {
  struct Row {
    InputKey key;
    const char* display;
  };
  // Left and right modifiers share one label, so ControlRight reads "Ctrl". Keypad keys stay
  // distinct: KpReturn does not become "Enter", nor Kp7 "7". An unknown key shows its code, which
  // is the one thing that tells it from another.
  const Row rows[] = {
      {InputKey::named(KeyName::KeyA), "A"},
      {InputKey::named(KeyName::AltGr), "Alt"},
      {InputKey::named(KeyName::ControlRight), "Ctrl"},
      {InputKey::named(KeyName::ShiftLeft), "Shift"},
      {InputKey::named(KeyName::MetaRight), "Win"},
      {InputKey::named(KeyName::Return), "Enter"},
      {InputKey::named(KeyName::Escape), "Esc"},
      {InputKey::named(KeyName::Delete), "Del"},
      {InputKey::named(KeyName::PageDown), "Page Down"},
      {InputKey::named(KeyName::LeftArrow), "Left"},
      {InputKey::named(KeyName::CapsLock), "Caps Lock"},
      {InputKey::named(KeyName::PrintScreen), "Print Screen"},
      {InputKey::named(KeyName::Num0), "0"},
      {InputKey::named(KeyName::Num9), "9"},
      {InputKey::named(KeyName::F5), "F5"},
      {InputKey::named(KeyName::Backspace), "Backspace"},
      {InputKey::named(KeyName::BackQuote), "BackQuote"},
      {InputKey::named(KeyName::Kp7), "Kp7"},
      {InputKey::named(KeyName::KpReturn), "KpReturn"},
      {InputKey::named(KeyName::Function), "Function"},
      {InputKey::unknown(255), "Unknown(255)"},
  };
  for (const auto& row : rows) EXPECT_EQ(key_display_name(row.key), row.display) << key_base_name(row.key);
}

TEST(InputKey, UnknownKeysDifferByCode) {
  EXPECT_EQ(InputKey::unknown(7), InputKey::unknown(7));
  EXPECT_FALSE(InputKey::unknown(7) == InputKey::unknown(8));
  // The code counts only for unknown keys; a named key equals itself whatever code is stored
  // beside it, here 42.
  EXPECT_EQ(InputKey::named(KeyName::KeyA), (InputKey{KeyName::KeyA, 42}));
}

}  // namespace
}  // namespace tesmora::recorder
