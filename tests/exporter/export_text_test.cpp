/*
 * Checks which text, number and date an export shows for its steps, how floats are written, and
 * which progress events it sends. The text tests build steps with a small helper and compare
 * results row by row. The progress tests pass a recording sender to the emitter and compare event
 * names and JSON payloads as text, so the exact spelling of a number counts. Single exports carry
 * no state between reports, whereas bulk exports share an atomic mark that must outlive the
 * guides' progress records pointing to it.
 */
#include "exporter/export_text.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "exporter/export_progress.h"
#include "util/f32_text.h"

namespace tesmora::exporter {
namespace {

Step step(std::string id, std::optional<std::string> action, std::optional<std::string> raw = std::nullopt,
          std::optional<std::string> edited = std::nullopt) {
  Step s;
  s.id = std::move(id);
  s.action_type = std::move(action);
  s.instruction_raw = std::move(raw);
  s.instruction_edited = std::move(edited);
  return s;
}

struct Recorder {
  std::vector<std::pair<std::string, std::string>> events;
  // The sender keeps a pointer to this recorder, so the recorder must stay in place for as long as
  // the sender is used.
  EventSender sender() {
    return [this](std::string_view e, const nlohmann::ordered_json& p) { events.emplace_back(e, p.dump()); };
  }
  std::vector<std::string> payloads() const {
    std::vector<std::string> out;
    for (auto& [e, p] : events) out.push_back(p);
    return out;
  }
};

// The first source that is present wins, in the order override, edited, raw, and then the empty
// string. Present but empty still counts: step "a" has an empty override, so its edited text is
// not used.
TEST(ExportText, InstructionForStep) {
  const InstructionOverrides overrides{{"a", ""}, {"B", "upper"}, {"c", "Override"}};
  struct Row {
    Step step;
    bool with_overrides;
    std::string want;
  };
  for (const Row& row : std::vector<Row>{
           {step("a", "click", "Click here:", "Edited"), true, ""},
           {step("c", "click", "Raw", "Edited"), true, "Override"},
           {step("b", "click", "Raw", "Edited"), true, "Edited"},  // ids compare case-sensitively
           {step("c", "click", "Raw", "Edited"), false, "Edited"},
           {step("x", "click", "Click here:", ""), true, ""},
           {step("x", "click", "Click here:"), true, "Click here:"},
           {step("x", "information"), true, ""},
       }) {
    std::optional<InstructionOverrides> o;
    if (row.with_overrides) o = overrides;
    EXPECT_EQ(instruction_for_step(row.step, o), row.want) << row.step.id;
  }
}

TEST(ExportText, InformationStepsAndNumbering) {
  for (const char* yes : {"information", "Information", "INFORMATION", "iNfOrMaTiOn"}) {
    EXPECT_TRUE(is_information_step(std::optional<std::string>(yes))) << yes;
  }
  // The match ignores case but nothing else: spaces around the word or a longer word make it an
  // ordinary step, and so does a missing action.
  for (std::optional<std::string> no : std::vector<std::optional<std::string>>{
           std::nullopt, "info", " information", "information ", "click", "", "informations"}) {
    EXPECT_FALSE(is_information_step(no)) << no.value_or("(none)");
  }
  std::vector<Step> steps = {step("1", "click"), step("2", "information"), step("3", "click"), step("4", "Information"),
                             step("5", std::nullopt)};
  // Information steps get no number and do not use one up, so the step after one goes on from the
  // last number given. A step without an action is numbered like the others.
  std::vector<std::optional<uint32_t>> numbers;
  for (auto& n : number_export_steps(steps)) numbers.push_back(n.number);
  EXPECT_EQ(numbers, (std::vector<std::optional<uint32_t>>{1u, std::nullopt, 2u, std::nullopt, 3u}));
  EXPECT_TRUE(number_export_steps({}).empty());
}

TEST(ExportText, ShortestSinglePrecisionForms) {
  struct Row {
    float value;
    std::string want;
  };
  // The text is the shortest that reads back as the same float, without an exponent. 30 % of 297
  // comes out one float above the one nearest 89.1, so it needs the digits 89.100006.
  for (const Row& row : std::vector<Row>{{8.0f, "8"},
                                         {0.0f, "0"},
                                         {210.0f, "210"},
                                         {37.125f, "37.125"},
                                         {4.0f / 100.0f * 297.0f, "11.88"},
                                         {30.0f / 100.0f * 297.0f, "89.100006"},
                                         {20.0f / 100.0f * 297.0f, "59.4"},
                                         {1e-7f, "0.0000001"},
                                         {1e20f, "100000000000000000000"},
                                         {0.99f, "0.99"}}) {
    EXPECT_EQ(f32_text(row.value), row.want) << row.want;
  }
}

TEST(ExportText, ExportDateIsLocalMinutes) {
  // Only the form is checked, as the time itself changes from run to run.
  EXPECT_TRUE(std::regex_match(export_date_now(), std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2})")));
}

// The value is done / total in single precision, held at 0.99: 1 of 3 gives 0.33333334 and 4 of 4
// gives 0.99. With no bulk record passed, the event is export_progress.
TEST(ExportProgress, SingleGuideSequences) {
  struct Row {
    uint64_t total;
    std::vector<uint64_t> done;
    std::vector<std::string> want;
  };
  for (const Row& row : std::vector<Row>{{4, {1, 2, 3, 4}, {"0.25", "0.5", "0.75", "0.99"}},
                                         {1, {1}, {"0.99"}},            // a guide without steps
                                         {0, {0, 1}, {"0.0", "0.99"}},  // total 0 divides by 1
                                         {2, {2, 1}, {"0.99", "0.5"}},  // no ordering guard
                                         {3, {1, 2, 3}, {"0.33333334", "0.6666667", "0.99"}}}) {
    Recorder rec;
    for (uint64_t d : row.done) emit_export_progress(rec.sender(), nullptr, d, row.total);
    EXPECT_EQ(rec.payloads(), row.want) << row.total;
    for (auto& [e, p] : rec.events) EXPECT_EQ(e, "export_progress");
  }
}

TEST(ExportProgress, BulkMarkSuppressesRepeats) {
  // Two guides of 3 and 0 steps: 4 units; the empty guide sits at offset 3.
  std::atomic<uint32_t> mark{0};
  Recorder rec;
  // Each record holds the shared mark, the guide's offset and the total units. The second guide's
  // single report is (3 + 1) / 4 = 1.0; the 0.99 ceiling of single exports does not apply here.
  BulkProgress first{&mark, 0, 4}, second{&mark, 3, 4};
  for (uint64_t d : {1, 2, 3}) emit_export_progress(rec.sender(), &first, d, 3);
  emit_export_progress(rec.sender(), &second, 1, 1);
  EXPECT_EQ(rec.payloads(), (std::vector<std::string>{"0.25", "0.5", "0.75", "1.0"}));
  for (auto& [e, p] : rec.events) EXPECT_EQ(e, "bulk_export_progress");

  // Late, equal or overflowing reports send nothing more.
  emit_export_progress(rec.sender(), &first, 2, 3);
  // This is 3 + 5 = 8 of 4 units; the mark stays at 1,000,000, which is the whole, so it is no
  // advance.
  emit_export_progress(rec.sender(), &second, 5, 1);
  EXPECT_EQ(rec.events.size(), 4u);
  EXPECT_EQ(mark.load(), 1'000'000u);

  // A sender that throws is dropped quietly.
  EventSender throwing = [](std::string_view, const nlohmann::ordered_json&) { throw std::runtime_error("gone"); };
  // There is no assertion here because an exception leaving the call would itself fail the test.
  emit_export_progress(throwing, nullptr, 1, 2);
}

}  // namespace
}  // namespace tesmora::exporter
