/*
 * Finds words for the interface element at a point or with the focus and builds instruction
 * sentences from them. Candidate texts from the accessibility tree pass one filter that trims them
 * and refuses placeholders; the first usable one wins, and without one the sentence names the
 * control type. Each lookup runs a callback that fills a local result, and a failed lookup is kept
 * apart from one that finds no element. Nothing is remembered between calls.
 */
#include "recorder/element_description.h"

#include <array>

#include <fmt/format.h>

#include "recorder/typing_run.h"
#include "util/text.h"
#include "util/unicode_case.h"

namespace tesmora::recorder {
namespace {

using platform::ControlType;

// Compared with the start of the lower-cased text, so "View_12" is refused. Entries must be in
// lower case to match.
constexpr std::array<std::string_view, 4> kPlaceholderPrefixes = {"view_", "ctrl_", "guid_", "id_"};
// Compared with the whole lower-cased text: "Name" is refused, "File name" is kept.
constexpr std::array<std::string_view, 25> kPlaceholderWords = {
    "kop",    "row",    "rij",     "none",    "null",     "name",      "naam",     "type",  "size",
    "date",   "item",   "pane",    "empty",   "title",    "titel",     "datum",    "kolom", "panel",
    "header", "column", "grootte", "element", "modified", "gewijzigd", "view_1000"};

// True for "12-34" and "2024_01"; false for "3.5", because the dot is neither a dash nor a number.
bool only_numbers_and_dashes(std::string_view text) {
  for (char32_t c : to_u32(text))
    if (c != U'_' && c != U'-' && !is_unicode_number(c)) return false;
  return true;
}

std::optional<ControlType> control_type_of(AutomationElement& element) {
  auto type = element.control_type();
  if (!type) return std::nullopt;
  return *type;
}

bool is_one_of(std::optional<ControlType> type, std::initializer_list<ControlType> types) {
  if (!type) return false;
  for (auto t : types)
    if (*type == t) return true;
  return false;
}

// Folds a failed read and an unusable text into nullopt, so callers simply go on to their next
// source.
std::optional<std::string> usable(const Result<std::string>& text) {
  if (!text) return std::nullopt;
  return usable_text(*text);
}

// A parent whose name says it is a tool strip names a group of controls, not
// the clicked one.
bool is_bar_name(std::string_view name) {
  std::string lower = to_lower_unicode(name);
  // Matches inside longer names too, such as "Main Toolbar".
  return lower.find("toolbar") != std::string::npos || lower.find("ribbon") != std::string::npos ||
         lower.find("strip") != std::string::npos;
}

std::optional<std::string> parent_name(AutomationElement& element) {
  auto parent = element.parent();
  // The call can succeed and still hand back no element, hence the two tests.
  if (!parent || !*parent) return std::nullopt;
  auto name = usable((*parent)->name());
  if (!name || is_bar_name(*name)) return std::nullopt;
  return name;
}

// The label in front of a field: a Text element as the previous sibling.
std::optional<std::string> label_before(AutomationElement& element) {
  auto previous = element.previous_sibling();
  if (!previous || !*previous) return std::nullopt;
  if (!is_one_of(control_type_of(**previous), {ControlType::Text})) return std::nullopt;
  return usable((*previous)->name());
}

std::optional<std::string> usable_automation_id(AutomationElement& element) {
  auto id = element.automation_id();
  if (!id) return std::nullopt;
  auto text = usable_text(*id);
  // Refuses ids with a brace and those over 31 bytes: 31 pass, 32 do not.
  if (!text || text->find('{') != std::string::npos || text->size() > 31) return std::nullopt;
  return text;
}

// Edges at 10 and 25 give 17, as 35 / 2 drops the fraction. Nullopt when the rectangle cannot be
// read.
std::optional<Point> centre_of(AutomationElement& element) {
  auto rect = element.bounding_rectangle();
  if (!rect) return std::nullopt;
  // 64-bit sums: the halves are exact for every 32-bit rectangle.
  auto mid = [](int32_t a, int32_t b) { return static_cast<int32_t>((int64_t{a} + b) / 2); };
  return Point{mid(rect->left, rect->right), mid(rect->top, rect->bottom)};
}

}  // namespace

bool is_placeholder_text(std::string_view text) {
  std::string lower = to_lower_unicode(text);
  for (auto prefix : kPlaceholderPrefixes)
    if (lower.starts_with(prefix)) return true;
  for (auto word : kPlaceholderWords)
    if (lower == word) return true;
  // Counts bytes: a lone "X" is refused, while "é" takes two bytes in UTF-8 and goes on to the
  // next test.
  if (lower.size() < 2) return true;
  return only_numbers_and_dashes(lower);
}

// The text is trimmed before the placeholder test, so " Name " is refused like "Name"; what is
// returned is the trimmed text in its original case.
std::optional<std::string> usable_text(std::string_view text) {
  std::string_view trimmed = trim_unicode_whitespace(text);
  if (trimmed.empty() || is_placeholder_text(trimmed)) return std::nullopt;
  return std::string(trimmed);
}

// A type that cannot be read, Other, and a value without a case here all end as "element".
std::string control_type_noun(AutomationElement& element) {
  auto type = control_type_of(element);
  if (!type) return "element";
  switch (*type) {
    case ControlType::Button: return "button";
    case ControlType::CheckBox: return "checkbox";
    case ControlType::ComboBox: return "drop-down";
    case ControlType::Edit: return "text field";
    case ControlType::Hyperlink: return "link";
    case ControlType::Image: return "image";
    case ControlType::ListItem: return "list item";
    case ControlType::List: return "list";
    case ControlType::MenuItem: return "menu item";
    case ControlType::ProgressBar: return "progress bar";
    case ControlType::RadioButton: return "radio button";
    case ControlType::Slider: return "slider";
    case ControlType::Spinner: return "spinner";
    case ControlType::TabItem: return "tab";
    case ControlType::Text: return "text";
    case ControlType::ToolBar: return "toolbar";
    case ControlType::TreeItem: return "tree item";
    case ControlType::Group: return "group";
    case ControlType::Window: return "window";
    case ControlType::Pane: return "pane";
    case ControlType::TitleBar: return "title bar";
    case ControlType::Other: break;
  }
  return "element";
}

std::string_view action_verb(std::string_view kind) {
  if (kind == "click") return "Click on";
  if (kind == "right_click") return "Right click on";
  if (kind == "double_click") return "Double click on";
  return "Action on";
}

std::string_view fallback_click_instruction(std::string_view kind) {
  if (kind == "click") return "Click here:";
  if (kind == "right_click") return "Right click here:";
  if (kind == "double_click") return "Double click here:";
  return "Performed action";
}

// Tries sources from the element itself outwards: name, help text, inner text for containers and
// similar types, parent name, the label of a field, then the automation id. The parent comes
// before the label, so a label is used only when the parent gives no usable name. An empty result
// tells callers to use the control type noun instead.
std::string element_phrase(AutomationElement& element) {
  if (auto name = usable(element.name())) return *name;
  if (auto help = usable(element.help_text())) return *help;
  auto type = control_type_of(element);
  if (is_one_of(type, {ControlType::Button, ControlType::Hyperlink, ControlType::ListItem, ControlType::ToolBar,
                       ControlType::Group, ControlType::Pane, ControlType::TitleBar}))
    if (auto inner = descendant_text(element, 0, 3)) return *inner;
  if (auto name = parent_name(element)) return *name;
  if (is_one_of(type, {ControlType::ComboBox, ControlType::Edit, ControlType::List}))
    if (auto label = label_before(element)) return *label;
  if (auto id = usable_automation_id(element)) return *id;
  return "";
}

// Depth-first: a child's name, its help text and then everything below it are tried before its
// next sibling. The depth limit bounds the recursion, but not the number of siblings visited.
std::optional<std::string> descendant_text(AutomationElement& element, int depth, int max_depth) {
  if (depth >= max_depth) return std::nullopt;
  auto first = element.first_child();
  if (!first || !*first) return std::nullopt;
  AutomationElement::Ptr child = std::move(*first);
  while (child) {
    if (auto name = usable(child->name())) return name;
    if (auto help = usable(child->help_text())) return help;
    if (auto inner = descendant_text(*child, depth + 1, max_depth)) return inner;
    auto next = child->next_sibling();
    // Ends this level only; a caller one level up still goes on to its own next sibling.
    if (!next) return std::nullopt;
    child = std::move(*next);
  }
  return std::nullopt;
}

// A button with the phrase Save gives Click on: "Save" for a "click"; without a phrase it gives
// Click on the button.
std::string click_instruction(AutomationElement& element, std::string_view kind) {
  std::string phrase = element_phrase(element);
  if (!phrase.empty()) return fmt::format("{}: \"{}\"", action_verb(kind), phrase);
  return fmt::format("{} the {}", action_verb(kind), control_type_noun(element));
}

Result<std::string> click_instruction_at_point(platform::Accessibility& a11y, std::string_view kind, int32_t x,
                                               int32_t y) {
  // Starts as the fallback, which stays when the lookup succeeds but finds no element. The
  // callback writes to this local, so it must run before element_at_point returns.
  std::string text(fallback_click_instruction(kind));
  TRY(a11y.element_at_point(x, y, [&](AutomationElement* element) {
    if (element) text = click_instruction(*element, kind);
  }));
  return text;
}

// Gives a failed lookup the same text that click_instruction_at_point gives for an empty spot.
std::string click_instruction_or_fallback(const Result<std::string>& outcome, std::string_view kind) {
  return outcome ? *outcome : std::string(fallback_click_instruction(kind));
}

// Nullopt means the lookup failed; when nothing has the focus, the result is present but has an
// empty description and no point.
std::optional<FocusedDescription> focused_element_description(platform::Accessibility& a11y) {
  FocusedDescription found;
  auto status = a11y.focused_element([&](AutomationElement* element) {
    if (!element) return;
    found.description = element_phrase(*element);
    found.point = centre_of(*element);
    auto password = element->is_password();
    // The first test guards the dereference; an unreadable property counts as false.
    found.is_password = password && *password;
    found.noun = control_type_noun(*element);
  });
  if (!status) return std::nullopt;
  return found;
}

namespace {

std::string press_in(AutomationElement& element, std::string_view key) {
  std::string phrase = element_phrase(element);
  if (!phrase.empty()) return fmt::format("Press: \"{}\" in \"{}\"", key, phrase);
  return fmt::format("Press: \"{}\" in the {}", key, control_type_noun(element));
}

}  // namespace

// Has three outcomes: nullopt when the lookup fails, the fallback for the kind when nothing has
// the focus, else the sentence for the element. A missing key text is written as "key".
std::optional<std::string> focused_press_instruction(platform::Accessibility& a11y,
                                                     const std::optional<std::string>& key_text,
                                                     std::string_view kind) {
  std::string text(fallback_click_instruction(kind));
  const std::string key = key_text.value_or("key");
  auto status = a11y.focused_element([&](AutomationElement* element) {
    if (element) text = press_in(*element, key);
  });
  if (!status) return std::nullopt;
  return text;
}

std::optional<std::string> focused_type_instruction(platform::Accessibility& a11y, const std::string& typed) {
  // A focused window without an accessible element (a terminal that exposes
  // none): what was typed still tells the reader what to do.
  std::string text = fmt::format("Type: \"{}\"", typed);
  auto status = a11y.focused_element([&](AutomationElement* element) {
    if (!element) return;
    // An element none of whose properties can be read says nothing.
    if (!element->control_type() && !element->name()) {
      // There is no fallback case for "typing", so this yields "Performed action".
      text = fallback_click_instruction("typing");
      return;
    }
    auto password = element->is_password();
    // Reuses the key press wording and swaps the first word. Typing hello in Search first gives
    // Press: "hello" in "Search", then Type: "hello" in "Search".
    text = press_to_type_instruction(press_in(*element, password && *password ? mask_secret(typed) : typed));
  });
  // On nullopt, typing_instruction writes the plain sentence itself.
  if (!status) return std::nullopt;
  return text;
}

std::string press_to_type_instruction(std::string_view instruction) {
  constexpr std::string_view kPress = "Press:";
  if (!instruction.starts_with(kPress)) return std::string(instruction);
  // Cuts the six characters of "Press:" and keeps the space after them, so the new prefix needs
  // none. Text with another start is returned unchanged above.
  return fmt::format("Type:{}", instruction.substr(kPress.size()));
}

}  // namespace tesmora::recorder
