// What every guide and step command shares: the identifier check, the touch
// of the changed guide, the edit-lock check and the editing identity.

#include <gtest/gtest.h>

#include <functional>

#include "db/models/step.h"
#include "db/settings.h"
#include "guides/guide_core.h"
#include "util/base64.h"

namespace tesmora::guides_test {
namespace {

// A guide with one step that has a screenshot.
struct Fixture {
  // The order of the members matters: they are initialised as declared, so the core must exist
  // before the guide is made in it, and the step needs the guide's id.
  GuideCore core;
  std::string guide = core.new_guide();
  db::Step step = core.add_step(guide, 1, true);
};

using ArgsFor = std::function<Json(const Fixture&)>;

// The arguments are a function rather than ready JSON because the ids are made anew with each
// fixture, and the tests build one fixture for each command.
struct ChangeCase {
  std::string command;
  ArgsFor args;
};

// Every command that changes an existing guide, called on the fixture.
std::vector<ChangeCase> change_cases() {
  // A command added here is run by both the stamp test and the lock test. Each one starts from a
  // fresh fixture, so delete_step can't take the step away from the commands after it.
  return {
      {"update_project",
       [](const Fixture& f) {
         return Json{{"id", f.guide}, {"title", "New"}};
       }},
      {"update_step_instruction",
       [](const Fixture& f) {
         return Json{{"id", f.step.id}, {"projectId", f.guide}, {"instruction", "Do it"}};
       }},
      {"update_step_description",
       [](const Fixture& f) {
         return Json{{"id", f.step.id}, {"projectId", f.guide}, {"description", "Why"}};
       }},
      {"update_step_viewport",
       [](const Fixture& f) {
         // The offsets are whole numbers and may be negative.
         return Json{{"id", f.step.id}, {"projectId", f.guide}, {"zoom", 2}, {"x", -40}, {"y", 15}};
       }},
      {"save_masked_image",
       [](const Fixture& f) {
         // Shade 99 gives other bytes than the shade 10 that add_step writes, so a refused call
         // that still wrote the image would show up when the files are compared.
         return Json{{"id", f.step.id}, {"projectId", f.guide}, {"base64Image", base64_encode(tiny_png(99))}};
       }},
      {"insert_empty_step",
       [](const Fixture& f) {
         return Json{{"projectId", f.guide}, {"orderIndex", 1}, {"actionType", "step"}};
       }},
      {"delete_step",
       [](const Fixture& f) {
         return Json{{"id", f.step.id}, {"projectId", f.guide}};
       }},
      {"reorder_steps",
       [](const Fixture& f) {
         // The list names every step of the guide, which here is just the one.
         return Json{{"projectId", f.guide}, {"stepIds", {f.step.id}}};
       }},
      {"update_step_order",
       [](const Fixture& f) {
         // This command takes whole step rows instead of ids, and the guide is named only inside
         // the step's own JSON. Index 7 differs from the fixture's 1, so the call asks for a real
         // change.
         db::Step moved = f.step;
         moved.order_index = 7;
         return Json{{"steps", {db::models::step_to_json(moved)}}};
       }},
  };
}

// The display name is stored after the fixture has made its guide, so the "Ann" found in the stamp
// must come from the command under test. The version is compared exactly, so a command that
// touched the guide twice would fail as surely as one that never did.
TEST(GuideFrame, EveryChangeStampsTheGuideAndRaisesItsVersionByOne) {
  for (const auto& c : change_cases()) {
    SCOPED_TRACE(c.command);
    Fixture f;
    ASSERT_TRUE(db::write_setting(f.core.local(), "collaboration_display_name", "Ann").ok());
    const Stamp before = f.core.stamp(f.guide);
    // The clock stands at 10:00:00.250 until it is moved here. One second and one microsecond
    // later it reads 10:00:01.250001, so a stamp that was cut to milliseconds or took the system
    // time would not match.
    f.core.clock->advance(std::chrono::seconds(1) + std::chrono::microseconds(1));
    f.core.ok(c.command, c.args(f));
    EXPECT_EQ(f.core.stamp(f.guide), (Stamp{"2024-05-01T10:00:01.250001+00:00", "Ann", std::string(kMachine),
                                            before.collaboration_version + 1}));
  }
}

// A lock refuses a change only if another machine holds it and it ends later than now. The four
// locks are tried against all nine commands, which makes 36 separate fixtures.
TEST(GuideFrame, AnotherMachinesLockInForceRefusesEveryChange) {
  struct LockCase {
    // Seconds counted from the manual clock's reading; a negative number is a lock that has
    // already run out.
    std::chrono::seconds until;
    std::string_view holder;
    bool refused;
  };
  // The clock isn't moved between locking and calling, so 0 means an expiry exactly equal to now,
  // and 60 means 10:01:00.250 against a present of 10:00:00.250.
  const std::vector<LockCase> locks = {
      {std::chrono::seconds(60), kOtherMachine, true},
      {std::chrono::seconds(0), kOtherMachine, false},  // expiring now has expired
      {std::chrono::seconds(-60), kOtherMachine, false},
      {std::chrono::seconds(60), kMachine, false},
  };
  for (const auto& lock : locks) {
    for (const auto& c : change_cases()) {
      SCOPED_TRACE(c.command + " lock " + std::to_string(lock.until.count()) + " " + std::string(lock.holder));
      Fixture f;
      f.core.lock_guide(f.guide, lock.until, lock.holder);
      // The snapshots are taken after the lock is written, so the comparison below covers just
      // what the command did.
      const Stamp before = f.core.stamp(f.guide);
      const auto files = files_under(f.core.storage());
      auto result = f.core.call(c.command, c.args(f));
      if (!lock.refused) {
        EXPECT_TRUE(result.ok()) << result.error();
        // For an accepted command success is enough here; what it writes into the guide row is
        // checked by the stamp test.
        continue;
      }
      // This is an ASSERT because the next line reads the error, which is there only when the call
      // failed.
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), "Project is locked by another user.");
      EXPECT_EQ(f.core.stamp(f.guide), before);
      EXPECT_EQ(f.core.step_row(f.step.id), f.step);
      // An inserted step would leave the fixture's own step as it was, so the number of steps is
      // checked as well.
      EXPECT_EQ(f.core.order_of(f.guide).size(), 1u);
      EXPECT_EQ(files_under(f.core.storage()), files);
    }
  }
}

// The malformed identifier in each argument that holds one.
TEST(GuideFrame, MalformedIdentifiersAreRefusedBeforeAnythingChanges) {
  // The lambdas below capture this string by reference, so it has to outlive the list of cases.
  const std::string bad = "not-a-uuid";
  struct Case {
    std::string command;
    std::function<Json(const Fixture&)> args;
  };
  // A command appears once for each identifier argument tried, with the other identifiers valid,
  // so that the refusal can only come from the malformed one.
  const std::vector<Case> cases = {
      {"update_project",
       [&](const Fixture&) {
         return Json{{"id", bad}, {"title", "x"}};
       }},
      {"delete_project",
       [&](const Fixture&) {
         return Json{{"id", bad}};
       }},
      {"get_steps",
       [&](const Fixture&) {
         return Json{{"projectId", bad}};
       }},
      {"get_steps_for_project_ids",
       [&](const Fixture& f) {
         // The valid id stands first, so a check that looked only at the start of the list would
         // let this call through.
         return Json{{"projectIds", {f.guide, bad}}};
       }},
      {"reorder_steps",
       [&](const Fixture&) {
         // With no step ids in the list, the guide id is the only thing left to refuse.
         return Json{{"projectId", bad}, {"stepIds", Json::array()}};
       }},
      {"reorder_steps",
       [&](const Fixture& f) {
         return Json{{"projectId", f.guide}, {"stepIds", {f.step.id, bad}}};
       }},
      {"update_step_instruction",
       [&](const Fixture& f) {
         return Json{{"id", bad}, {"projectId", f.guide}, {"instruction", "x"}};
       }},
      {"update_step_instruction",
       [&](const Fixture& f) {
         return Json{{"id", f.step.id}, {"projectId", bad}, {"instruction", "x"}};
       }},
      {"update_step_description",
       [&](const Fixture& f) {
         return Json{{"id", f.step.id}, {"projectId", bad}};
       }},
      {"insert_empty_step",
       [&](const Fixture&) {
         return Json{{"projectId", bad}, {"orderIndex", 1}, {"actionType", "step"}};
       }},
      {"delete_step",
       [&](const Fixture& f) {
         return Json{{"id", bad}, {"projectId", f.guide}};
       }},
      {"delete_step",
       [&](const Fixture& f) {
         return Json{{"id", f.step.id}, {"projectId", bad}};
       }},
      {"update_step_viewport",
       [&](const Fixture& f) {
         return Json{{"id", f.step.id}, {"projectId", bad}, {"zoom", 1}, {"x", 0}, {"y", 0}};
       }},
      {"save_masked_image",
       [&](const Fixture& f) {
         return Json{{"id", bad}, {"projectId", f.guide}, {"base64Image", base64_encode(tiny_png(1))}};
       }},
      {"update_step_order",
       [&](const Fixture& f) {
         // The first row is valid and asks for index 5, the second carries the malformed guide id.
         // If rows were written as they were checked, the stored index would already have gone
         // from 1 to 5 and the row comparison below would fail. All rows must pass before the
         // first is written.
         db::Step first = f.step, last = f.step;
         first.order_index = 5;
         last.project_id = bad;
         return Json{{"steps", {db::models::step_to_json(first), db::models::step_to_json(last)}}};
       }},
  };
  for (const auto& c : cases) {
    Fixture f;
    const Json args = c.args(f);
    SCOPED_TRACE(c.command + " " + args.dump());
    const Stamp before = f.core.stamp(f.guide);
    const auto files = files_under(f.core.storage());
    EXPECT_EQ(f.core.error(c.command, args), "Invalid identifier format.");
    EXPECT_EQ(f.core.stamp(f.guide), before);
    EXPECT_EQ(f.core.step_row(f.step.id), f.step);
    EXPECT_EQ(files_under(f.core.storage()), files);
  }
}

// The check accepts every UUID text form; the text is then used as sent, so
// only a row with exactly that id matches.
TEST(GuideFrame, IdentifiersPassInAnyUuidFormAndAreUsedAsSent) {
  Fixture f;
  const std::string id = f.guide;
  std::string upper = id;
  // std::toupper is undefined for negative values other than EOF, and a plain char may be
  // negative, hence the cast to unsigned char first.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  std::string plain;
  for (char ch : id)
    if (ch != '-') plain += ch;
  for (const std::string& form : {" " + id + "\t", upper, "{" + id + "}", "urn:uuid:" + id, plain}) {
    SCOPED_TRACE(form);
    // An empty list rather than an error shows both halves of the rule: the form passed the check,
    // and no row matched its text.
    EXPECT_EQ(f.core.ok("get_steps", {{"projectId", form}}), Json::array());
  }
  EXPECT_EQ(f.core.ok("get_steps", {{"projectId", id}}).size(), 1u);
}

// Only a setting that was never stored falls back to the host name. An empty name is used as it
// is, and " Ann " keeps its spaces.
TEST(GuideFrame, TheAuthorIsTheStoredDisplayNameElseTheHostName) {
  struct Case {
    std::optional<std::string> stored;
    std::string author;
  };
  for (const Case& c : {Case{std::nullopt, std::string(kHost)}, Case{"", ""}, Case{" Ann ", " Ann "}}) {
    // The setting stays in the database, so each case needs its own fixture; otherwise the case
    // without a name would depend on the order of the list.
    Fixture f;
    if (c.stored) {
      ASSERT_TRUE(db::write_setting(f.core.local(), "collaboration_display_name", *c.stored).ok());
    }
    // The name is checked on two paths: the touch of an existing guide and the creation of a new
    // one.
    f.core.ok("update_step_instruction", {{"id", f.step.id}, {"projectId", f.guide}, {"instruction", "x"}});
    EXPECT_EQ(f.core.stamp(f.guide).last_author, c.author);
    EXPECT_EQ(f.core.ok("create_project", {{"title", "T"}})["author_name"], c.author);
  }
}

// No libraryId, null and "local" are the same library.
TEST(GuideFrame, AbsentNullAndLocalLibraryIdsMeanTheLocalLibrary) {
  // The outer optional tells a missing key from a null one: an empty optional leaves libraryId
  // out, while one made from nullptr holds a JSON null that is sent.
  for (const std::optional<Json>& library :
       {std::optional<Json>(), std::optional<Json>(nullptr), std::optional<Json>("local")}) {
    SCOPED_TRACE(library ? library->dump() : "absent");
    Fixture f;
    auto with_library = [&](Json args) {
      if (library) args["libraryId"] = *library;
      return args;
    };
    f.core.ok("update_step_instruction",
              with_library({{"id", f.step.id}, {"projectId", f.guide}, {"instruction", "x"}}));
    // Read straight from the local database, so this proves where the write landed without relying
    // on a command's own handling of libraryId.
    EXPECT_EQ(f.core.step_row(f.step.id)->instruction_edited, "x");
    EXPECT_EQ(f.core.ok("get_projects", with_library(Json::object())).size(), 1u);
    EXPECT_EQ(f.core.ok("get_steps", with_library({{"projectId", f.guide}})).size(), 1u);
  }
}

// One fixture serves all the calls, since none of them may change it; the comparison after the
// loop covers them together.
TEST(GuideFrame, MissingOrMistypedArgumentsChangeNothing) {
  Fixture f;
  const Stamp before = f.core.stamp(f.guide);
  // In order: a missing instruction, a number sent as text, a fraction where a whole number is
  // needed, an index one above the 32-bit maximum of 2147483647, and a number where text is
  // needed.
  const std::vector<std::pair<std::string, Json>> calls = {
      {"update_step_instruction", {{"id", f.step.id}, {"projectId", f.guide}}},
      {"update_step_viewport", {{"id", f.step.id}, {"projectId", f.guide}, {"zoom", 1}, {"x", "3"}, {"y", 0}}},
      {"update_step_viewport", {{"id", f.step.id}, {"projectId", f.guide}, {"zoom", 1}, {"x", 1.5}, {"y", 0}}},
      {"insert_empty_step", {{"projectId", f.guide}, {"orderIndex", 2147483648LL}, {"actionType", "step"}}},
      {"update_project", {{"id", f.guide}, {"title", 5}}},
  };
  for (const auto& [command, args] : calls) {
    SCOPED_TRACE(command + " " + args.dump());
    EXPECT_NE(f.core.error(command, args).find("invalid args"), std::string::npos);
  }
  EXPECT_EQ(f.core.stamp(f.guide), before);
  EXPECT_EQ(f.core.step_row(f.step.id), f.step);
}

}  // namespace
}  // namespace tesmora::guides_test
