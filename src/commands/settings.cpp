#include "commands/settings.h"

#include "core/state.h"
#include "db/models/text_check.h"
#include "db/models/text_limits.h"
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

Result<core::Json> get_setting(core::Call& call) {
  auto key = TRY(call.string("key"));
  auto state = TRY(call.state());
  TRY(check_key(key));
  auto value = TRY(db::read_setting(state->pools.local_pool(), key));
  if (!value) return core::Json(nullptr);
  // A value written by another program can be bytes that are no text; the
  // page gets a sentence, not the JSON writer's complaint.
  if (!is_valid_utf8(*value)) return err("The stored value of setting " + key + " is not text.");
  return core::Json(*value);
}

Result<core::Json> set_setting(core::Call& call) {
  auto key = TRY(call.string("key"));
  auto value = TRY(call.string("value"));
  auto state = TRY(call.state());
  TRY(check_key(key));
  TRY(db::models::check_text_limit(key, db::models::kMaxSettingKeyChars, "The setting's name"));
  TRY(db::models::check_text_limit(value, db::models::kMaxSettingValueChars, "The setting's value"));
  TRY(db::write_setting(state->pools.local_pool(), key, value));
  return core::Json(nullptr);
}

}  // namespace tesmora::commands
