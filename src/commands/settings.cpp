#include "commands/settings.h"

#include "app/state.h"
#include "db/settings.h"
#include "util/text.h"

namespace tesmora::commands {

namespace {

// The key is tested trimmed and used as sent.
Status check_key(std::string_view key) {
  if (trim_unicode_whitespace(key).empty()) return err("Key cannot be empty.");
  return {};
}

}  // namespace

Result<app::Json> get_setting(app::Call& call) {
  auto key = TRY(call.string("key"));
  auto state = TRY(call.state());
  TRY(check_key(key));
  auto value = TRY(db::read_setting(state->pools.local_pool(), key));
  if (!value) return app::Json(nullptr);
  // A value written by another program can be bytes that are no text; the
  // page gets a sentence, not the JSON writer's complaint.
  if (!is_valid_utf8(*value)) return err("The stored value of setting " + key + " is not text.");
  return app::Json(*value);
}

Result<app::Json> set_setting(app::Call& call) {
  auto key = TRY(call.string("key"));
  auto value = TRY(call.string("value"));
  auto state = TRY(call.state());
  TRY(check_key(key));
  TRY(db::write_setting(state->pools.local_pool(), key, value));
  return app::Json(nullptr);
}

}  // namespace tesmora::commands
