#pragma once

// The rules every export writer shares: which text stands for a step, which
// steps are information steps, how the others are numbered, and the export
// date of the footers.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exporter/export_records.h"
#include "exporter/images/step_image.h"
#include "util/time.h"

namespace tesmora::exporter {

// Replacement texts by step id (compared exactly), as the page sends them.
using InstructionOverrides = std::map<std::string, std::string, std::less<>>;

// The override, else the edited, else the raw instruction, else "". Nothing
// is trimmed; an empty text counts as present.
std::string instruction_for_step(const Step& step, const std::optional<InstructionOverrides>& overrides);

// "information" in any ASCII letter case, nothing more and nothing less.
bool is_information_step(const std::optional<std::string>& action_type);
inline bool is_information_step(const Step& step) { return is_information_step(step.action_type); }

struct NumberedStep {
  const Step* step = nullptr;
  std::optional<uint32_t> number;  // none for an information step
  size_t position = 0;             // in the guide, from 0
};

// 1, 2, 3 ... over the steps that are not information steps.
std::vector<NumberedStep> number_export_steps(const std::vector<Step>& steps);

// "%Y-%m-%d %H:%M" in local time.
std::string export_date_text(Timestamp t);
std::string export_date_now();

// The fields that frame a step's screenshot.
StepView step_view_of(const Step& step);

}  // namespace tesmora::exporter
