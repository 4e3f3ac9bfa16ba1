#pragma once

// One command call as a command body sees it: the page's arguments, read by
// their camelCase keys, the application handle and the application state.
//
// Bodies take their parameters in the command's order with TRY, so the first
// one that fails decides the answer:
//
//   Result<Json> update_project(core::Call& call) {
//     auto id = TRY(call.string("id"));
//     auto library_id = TRY(call.optional_string("libraryId"));
//     auto state = TRY(call.state());
//     ...
//   }
//
// Optional readers treat a missing key and a JSON null alike (absent); the
// others refuse both. Every argument error is the shell's text
// "invalid args `{key}` for command `{name}`: {detail}".

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app.h"
#include "platform/shell.h"
#include "util/result.h"

namespace tesmora::core {

using Json = platform::Json;

struct AppState;

class Call {
 public:
  Call(App& app, std::string_view command, const Json& args, std::string_view window_label)
      : app_(app), command_(command), args_(args), window_label_(window_label) {}

  std::string_view command() const { return command_; }
  // The window the call came from ("main", "widget").
  std::string_view window_label() const { return window_label_; }
  const Json& args() const { return args_; }

  // The application handle (shell, services, runtime). Never fails.
  App& app() { return app_; }
  // The registered AppState, or "state not managed for field `state` on
  // command `{name}`" before start-up has registered it.
  Result<std::shared_ptr<AppState>> state();

  Result<std::string> string(std::string_view key) const;
  Result<std::optional<std::string>> optional_string(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;
  Result<std::optional<bool>> optional_boolean(std::string_view key) const;
  // A whole number that fits a signed 32-bit integer.
  Result<int32_t> int32(std::string_view key) const;
  Result<std::optional<int32_t>> optional_int32(std::string_view key) const;
  // Any JSON number.
  Result<double> number(std::string_view key) const;
  Result<std::optional<double>> optional_number(std::string_view key) const;
  Result<Json> object(std::string_view key) const;
  Result<std::optional<Json>> optional_object(std::string_view key) const;
  Result<Json> array(std::string_view key) const;
  Result<std::optional<Json>> optional_array(std::string_view key) const;
  // A list of texts, e.g. `projectIds`.
  Result<std::vector<std::string>> string_list(std::string_view key) const;
  Result<std::optional<std::vector<std::string>>> optional_string_list(std::string_view key) const;
  // The raw value of any shape (not null), for bodies that parse a record.
  Result<Json> value(std::string_view key) const;

  // The shell's argument error for `key`; for bodies that check a shape of
  // their own (a record read from an object argument).
  Error invalid_arg(std::string_view key, std::string_view detail) const;

  // Work to run once the answer has been handed to the bridge, on the same
  // thread: what must not overtake the answer (a restart ends the page).
  void after_answer(std::function<void()> work) { after_answer_.push_back(std::move(work)); }
  std::vector<std::function<void()>> take_after_answer() { return std::move(after_answer_); }

  // The answer as JSON text the body wrote itself (valid UTF-8), given in
  // place of the value the body returns.
  void answer_text(std::string json) { answer_text_ = std::move(json); }
  std::optional<std::string> take_answer_text() { return std::move(answer_text_); }

 private:
  // The value under `key`, or null when the key is missing.
  const Json* find(std::string_view key) const;

  App& app_;
  std::string_view command_;
  const Json& args_;
  std::string_view window_label_;
  std::vector<std::function<void()>> after_answer_;
  std::optional<std::string> answer_text_;
};

// The shell's texts, fixed for every command.
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view detail);
std::string state_not_managed_text(std::string_view command);

}  // namespace tesmora::core
