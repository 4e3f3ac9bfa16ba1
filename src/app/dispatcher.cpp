/*
 * Finds a call's entry by name, then runs its body here or in a spawned task; both ways meet in
 * run_and_answer. There the body's outcome, a missing handler and a thrown exception included,
 * becomes one Result, which resolves or rejects the reply. Work the body left for later runs after
 * that.
 */
#include "app/dispatcher.h"

#include <exception>
#include <string>

#include "app/command_table.h"
#include "db/database_error.h"

namespace tesmora::app {
namespace {

Result<core::Json> run_body(core::Call& call, const CommandEntry& entry) {
  if (!entry.handler) return err(std::string(kNotImplementedPrefix) + std::string(entry.name));
  try {
    return entry.handler(call);
  } catch (const std::exception& e) {
    return err(e.what());
  } catch (...) {
    return err("unknown error");
  }
}

// A value that cannot be written as JSON (text that is not UTF-8) fails the
// call with the writer's message instead of reaching the bridge.
void answer(platform::Reply& reply, Result<core::Json> result) {
  if (!result.ok()) {
    std::string error = std::move(result).error();
    // A database that stayed busy is told in words, not as SQLite's code.
    if (db::is_busy_error_text(error)) error = std::string(db::kDatabaseBusyText);
    reply.reject(std::move(error));
    return;
  }
  std::string text;
  try {
    text = result.value().dump();
  } catch (const std::exception& e) {
    reply.reject(e.what());
    return;
  }
  reply.resolve_text(std::move(text));
}

void run_and_answer(core::App& app, const CommandEntry& entry, const platform::Invocation& invocation) {
  core::Call call(app, entry.name, invocation.args, invocation.window_label);
  auto result = run_body(call, entry);
  if (invocation.reply) {
    // A body may leave its answer as finished text, which is sent as it stands and skips dump(); a
    // failed call is not asked for such text, so its error goes out.
    auto text = result.ok() ? call.take_answer_text() : std::nullopt;
    if (text) {
      invocation.reply->resolve_text(std::move(*text));
    } else {
      answer(*invocation.reply, std::move(result));
    }
  }
  // Runs after a failed call too, and also when there was no reply to answer.
  for (auto& work : call.take_after_answer()) work();
}

}  // namespace

bool dispatch_command(core::App& app, platform::Invocation invocation, std::span<const CommandEntry> table) {
  const CommandEntry* entry = find_command(table, invocation.command);
  if (!entry) return false;
  if (entry->runs == Runs::MainThread) {
    run_and_answer(app, *entry, invocation);
    return true;
  }
  // The task can outlive this function, so it owns the invocation; the app and the table entry are
  // only pointed to and must live until it has run.
  app.runtime().spawn(std::string(entry->name),
                      [&app, entry, invocation = std::move(invocation)]() { run_and_answer(app, *entry, invocation); });
  return true;
}

void answer_not_found(const platform::Invocation& invocation) {
  if (invocation.reply) invocation.reply->reject(platform::command_not_found_text(invocation.command));
}

}  // namespace tesmora::app
