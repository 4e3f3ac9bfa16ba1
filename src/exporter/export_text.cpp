/*
 * Derives from a step record what a writer shows of it: its text, its number and the view of its
 * screenshot, and formats the export date.
 */
#include "exporter/export_text.h"

#include <chrono>
#include <ctime>

#include <fmt/format.h>

#include "util/text.h"

namespace tesmora::exporter {

std::string instruction_for_step(const Step& step, const std::optional<InstructionOverrides>& overrides) {
  if (overrides) {
    if (auto it = overrides->find(step.id); it != overrides->end()) return it->second;
  }
  if (step.instruction_edited) return *step.instruction_edited;
  if (step.instruction_raw) return *step.instruction_raw;
  return {};
}

bool is_information_step(const std::optional<std::string>& action_type) {
  // The length test comes first, so that only texts of 11 characters are copied and lowered.
  return action_type && action_type->size() == 11 && to_lower_ascii(*action_type) == "information";
}

// Click, information, click gives the numbers 1, none, 2 at positions 0, 1, 2. The results point
// into `steps`, which must outlive them and not be resized.
std::vector<NumberedStep> number_export_steps(const std::vector<Step>& steps) {
  std::vector<NumberedStep> out;
  out.reserve(steps.size());
  uint32_t counter = 1;
  for (const Step& step : steps) {
    std::optional<uint32_t> number;
    if (!is_information_step(step)) number = counter++;
    out.push_back({&step, number, out.size()});
  }
  return out;
}

std::string export_date_text(Timestamp t) {
  const std::time_t secs = static_cast<std::time_t>(unix_seconds(t));
  std::tm local{};
  localtime_r(&secs, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the additions.
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                     local.tm_hour, local.tm_min);
}

std::string export_date_now() { return export_date_text(std::chrono::system_clock::now()); }

StepView step_view_of(const Step& step) {
  StepView v;
  v.click_x = step.click_x;
  v.click_y = step.click_y;
  v.viewport_zoom = step.viewport_zoom;
  v.viewport_x = step.viewport_x;
  v.viewport_y = step.viewport_y;
  // A step without an action type keeps the StepView's initial value.
  if (step.action_type) v.action_type = *step.action_type;
  return v;
}

}  // namespace tesmora::exporter
