/*
 * Turns a key into the text shown in instructions, in two stages. key_base_name finds the key's
 * own name by its position in a table; key_display_name then strips "Key" from it and swaps it for
 * a friendlier word if the second table has one. A name without an entry there passes through
 * unchanged, and both tables are constant, so no state is shared between calls.
 */
#include "recorder/key_display_name.h"

#include <array>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace tesmora::recorder {
namespace {

using platform::KeyName;

// In the order of KeyName.
constexpr std::array<std::string_view, 105> kBaseNames = {
    "Alt",          "AltGr",      "Backspace", "CapsLock",   "ControlLeft", "ControlRight", "Delete",
    "DownArrow",    "End",        "Escape",    "F1",         "F10",         "F11",          "F12",
    "F2",           "F3",         "F4",        "F5",         "F6",          "F7",           "F8",
    "F9",           "Home",       "LeftArrow", "MetaLeft",   "MetaRight",   "PageDown",     "PageUp",
    "Return",       "RightArrow", "ShiftLeft", "ShiftRight", "Space",       "Tab",          "UpArrow",
    "PrintScreen",  "ScrollLock", "Pause",     "NumLock",    "BackQuote",   "Num1",         "Num2",
    "Num3",         "Num4",       "Num5",      "Num6",       "Num7",        "Num8",         "Num9",
    "Num0",         "Minus",      "Equal",     "KeyQ",       "KeyW",        "KeyE",         "KeyR",
    "KeyT",         "KeyY",       "KeyU",      "KeyI",       "KeyO",        "KeyP",         "LeftBracket",
    "RightBracket", "KeyA",       "KeyS",      "KeyD",       "KeyF",        "KeyG",         "KeyH",
    "KeyJ",         "KeyK",       "KeyL",      "SemiColon",  "Quote",       "BackSlash",    "IntlBackslash",
    "KeyZ",         "KeyX",       "KeyC",      "KeyV",       "KeyB",        "KeyN",         "KeyM",
    "Comma",        "Dot",        "Slash",     "Insert",     "KpReturn",    "KpMinus",      "KpPlus",
    "KpMultiply",   "KpDivide",   "Kp0",       "Kp1",        "Kp2",         "Kp3",          "Kp4",
    "Kp5",          "Kp6",        "Kp7",       "Kp8",        "Kp9",         "KpDelete",     "Function"};
// Ties the table to the enumeration: Unknown must come right after the last named key. A changed
// count stops the build, but two swapped names would not be noticed.
static_assert(kBaseNames.size() == static_cast<std::size_t>(KeyName::Unknown));

// Looked up after "Key" has been removed, so an entry must not contain it. Left and right
// modifiers share one word, and names such as "F5" or "Tab" need no entry.
constexpr std::array<std::pair<std::string_view, std::string_view>, 31> kDisplayNames = {{
    {"Alt", "Alt"},
    {"AltGr", "Alt"},
    {"ControlLeft", "Ctrl"},
    {"ControlRight", "Ctrl"},
    {"ShiftLeft", "Shift"},
    {"ShiftRight", "Shift"},
    {"MetaLeft", "Win"},
    {"MetaRight", "Win"},
    {"Return", "Enter"},
    {"Escape", "Esc"},
    {"Delete", "Del"},
    {"PageUp", "Page Up"},
    {"PageDown", "Page Down"},
    {"UpArrow", "Up"},
    {"DownArrow", "Down"},
    {"LeftArrow", "Left"},
    {"RightArrow", "Right"},
    {"CapsLock", "Caps Lock"},
    {"NumLock", "Num Lock"},
    {"ScrollLock", "Scroll Lock"},
    {"PrintScreen", "Print Screen"},
    {"Num0", "0"},
    {"Num1", "1"},
    {"Num2", "2"},
    {"Num3", "3"},
    {"Num4", "4"},
    {"Num5", "5"},
    {"Num6", "6"},
    {"Num7", "7"},
    {"Num8", "8"},
    {"Num9", "9"},
}};

// The piece must not be empty, as an empty one would be found at the same place forever.
std::string remove_all(std::string text, std::string_view piece) {
  // The search resumes where the cut was made, so a match formed across the cut stays: "KeKeyy"
  // becomes "Key".
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) text.erase(at, piece.size());
  return text;
}

}  // namespace

std::string key_base_name(const platform::InputKey& key) {
  // Must come before the lookup, since the value of Unknown equals the table's size and would
  // index past its end.
  if (key.name == KeyName::Unknown) return fmt::format("Unknown({})", key.code);
  return std::string(kBaseNames[static_cast<std::size_t>(key.name)]);
}

std::string key_display_name(const platform::InputKey& key) {
  // "KeyA" becomes "A" here and has no entry below; "Return" is untouched here and becomes
  // "Enter"; "Num7" becomes "7", while "Kp7" stays as it is.
  std::string name = remove_all(key_base_name(key), "Key");
  for (const auto& [from, to] : kDisplayNames)
    if (name == from) return std::string(to);
  return name;
}

}  // namespace tesmora::recorder
