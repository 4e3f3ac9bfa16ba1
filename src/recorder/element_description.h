#pragma once

// Instruction texts from the accessibility tree: what the user acted on
// ("Click on: "Save"", "Right click on the list item") and the fixed
// fallbacks when nothing can be learned.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/point.h"
#include "platform/accessibility.h"
#include "util/result.h"

namespace tesmora::recorder {

using platform::AutomationElement;

// The pure rules, on any element.
bool is_placeholder_text(std::string_view text);
// The trimmed text when it is usable, else nullopt.
std::optional<std::string> usable_text(std::string_view text);
std::string control_type_noun(AutomationElement& element);
std::string_view action_verb(std::string_view kind);
std::string_view fallback_click_instruction(std::string_view kind);
std::string element_phrase(AutomationElement& element);
std::optional<std::string> descendant_text(AutomationElement& element, int depth, int max_depth);
std::string click_instruction(AutomationElement& element, std::string_view kind);

// The queries, through the accessibility service.

// Fails only when the service cannot be reached; a failed element query
// gives the kind's fallback text.
Result<std::string> click_instruction_at_point(platform::Accessibility& a11y, std::string_view kind, int32_t x,
                                               int32_t y);
std::string click_instruction_or_fallback(const Result<std::string>& outcome, std::string_view kind);

struct FocusedDescription {
  std::string description;     // possibly empty
  std::optional<Point> point;  // centre of the element's rectangle
  bool is_password = false;
  // The element's kind ("text field"); empty when no element has the focus.
  std::string noun;
};
// nullopt when the service cannot be reached; an empty description and no
// point when no element has the focus.
std::optional<FocusedDescription> focused_element_description(platform::Accessibility& a11y);

// "Press: "<key>" in "<phrase>"" or "Press: "<key>" in the <noun>"; the kind's
// fallback when no element has the focus; nullopt when the service cannot be
// reached.
std::optional<std::string> focused_press_instruction(platform::Accessibility& a11y,
                                                     const std::optional<std::string>& key_text, std::string_view kind);

// The typing form of focused_press_instruction: "Type: "<text>" in ...".
// The text is masked when the focused element is a password field.
std::optional<std::string> focused_type_instruction(platform::Accessibility& a11y, const std::string& typed);

// Turns the leading "Press:" of a press instruction into "Type:"; the typed
// text inside the quotation marks is left as it was.
std::string press_to_type_instruction(std::string_view instruction);

}  // namespace tesmora::recorder
