#pragma once

// Calls made one after another in one run of the driver (each answered
// before the next is read), with what each answer must be: a table of cases
// costs one start of the program instead of one per call.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cmd_runner.h"

namespace tesmora::e2e {

class CallsInOrder {
 public:
  // The call's id.
  int add(const std::string& cmd, const Json& args = Json::object()) {
    lines_.push_back(call(++last_, cmd, args));
    lines_.push_back(R"({"ctl":"wait"})");
    return last_;
  }
  // A call whose answer must be the error `text`.
  void expect_error(const std::string& trace, const std::string& cmd, const Json& args, const std::string& text) {
    const int id = add(cmd, args);
    checks_.push_back([=](const CmdResult& r) { EXPECT_EQ(r.error(id), text) << trace << " (" << cmd << ")"; });
  }
  // A call whose answer must succeed, its value checked by `check`.
  void expect_ok(const std::string& trace, const std::string& cmd, const Json& args,
                 std::function<void(const Json&)> check = {}) {
    const int id = add(cmd, args);
    checks_.push_back([=](const CmdResult& r) {
      SCOPED_TRACE(trace + " (" + cmd + ")");
      const Json value = r.ok(id);
      if (check) check(value);
    });
  }
  // The titles of the local library's guides at this point, in any order.
  void expect_titles(const std::string& trace, std::vector<std::string> titles) {
    std::sort(titles.begin(), titles.end());
    expect_ok(trace, "get_projects", {{"libraryId", "local"}}, [titles](const Json& guides) {
      std::vector<std::string> listed;
      for (const auto& g : guides) listed.push_back(g["title"]);
      std::sort(listed.begin(), listed.end());
      EXPECT_EQ(listed, titles);
    });
  }

  // Runs the calls and checks every answer.
  CmdResult run(const CmdEnv& env, const std::vector<std::string>& args = {}) const {
    CmdResult result = env.run(lines_, args);
    EXPECT_EQ(result.exit_code, 0) << result.stderr_text;
    for (const auto& check : checks_) check(result);
    return result;
  }

 private:
  std::vector<std::string> lines_;
  std::vector<std::function<void(const CmdResult&)>> checks_;
  int last_ = 0;
};

}  // namespace tesmora::e2e
