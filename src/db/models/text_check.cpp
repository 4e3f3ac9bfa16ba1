/*
 * Holds texts to limits counted in characters, not bytes. The checks refuse a text that is too
 * long with a message naming it, and cut_to_limit shortens it instead.
 */
#include "db/models/text_check.h"

#include <fmt/format.h>

#include "db/models/text_limits.h"
#include "util/text.h"

namespace tesmora::db::models {

// With a limit of 5, four two-byte letters take 8 bytes, fail the first test and are counted; 4
// characters pass.
Status check_text_limit(std::string_view text, std::size_t max_chars, std::string_view what) {
  // Every character is at least one byte: a short text needs no count.
  if (text.size() <= max_chars || utf8_length(text) <= max_chars) return {};
  return err(fmt::format("{} is longer than {} characters.", what, with_thousands_separators(max_chars)));
}

Status check_optional_text_limit(const std::optional<std::string>& text, std::size_t max_chars, std::string_view what) {
  return text ? check_text_limit(*text, max_chars, what) : Status{};
}

// Stops at the first text over its limit, so one message is reported even when several are too
// long.
Status check_step_texts(const Step& step) {
  TRY(check_optional_text_limit(step.action_type, kMaxActionTypeChars, "The step's kind"));
  TRY(check_optional_text_limit(step.instruction_raw, kMaxInstructionChars, "The instruction"));
  TRY(check_optional_text_limit(step.instruction_edited, kMaxInstructionChars, "The instruction"));
  TRY(check_optional_text_limit(step.window_title, kMaxWindowTitleChars, "The window title"));
  TRY(check_optional_text_limit(step.process_name, kMaxProcessNameChars, "The program name"));
  TRY(check_text_limit(step.image_path, kMaxImagePathChars, "The screenshot path"));
  return check_optional_text_limit(step.description, kMaxStepDescriptionChars, "The description");
}

std::string cut_to_limit(std::string_view text, std::size_t max_chars) {
  // No more bytes than the limit means no more characters either, so the text is returned whole.
  if (text.size() <= max_chars) return std::string(text);
  return utf8_prefix(text, max_chars);
}

}  // namespace tesmora::db::models
