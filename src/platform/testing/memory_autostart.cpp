/*
 * Simulates start-at-login in memory, with one mutex guarding the entry, the call counters and the
 * injected errors. Errors persist until replaced by nullopt, and a failed operation leaves the
 * entry unchanged.
 */
#include "platform/testing/memory_autostart.h"

namespace tesmora::platform::testing {

Result<bool> MemoryAutostart::is_enabled() {
  std::lock_guard lock(mutex_);
  if (query_error_) return err(*query_error_);
  // An entry that exists but is switched off reports false, the same answer as no entry; entry()
  // tells them apart.
  return entry_.exists && !entry_.switched_off;
}

Status MemoryAutostart::enable() {
  std::lock_guard lock(mutex_);
  // Counted before the error check, so failed attempts are included.
  ++enable_calls_;
  if (enable_error_) return err(*enable_error_);
  // Enabling also clears switched_off, so {true, true} becomes {true, false}.
  entry_ = {true, false};
  return {};
}

Status MemoryAutostart::disable() {
  std::lock_guard lock(mutex_);
  ++disable_calls_;
  if (disable_error_) return err(*disable_error_);
  // Resets both flags, so disabling without an entry also succeeds.
  entry_ = {};
  return {};
}

MemoryAutostart::Entry MemoryAutostart::entry() const {
  std::lock_guard lock(mutex_);
  return entry_;
}

void MemoryAutostart::set_entry(Entry entry) {
  std::lock_guard lock(mutex_);
  entry_ = entry;
}

int MemoryAutostart::enable_calls() const {
  std::lock_guard lock(mutex_);
  return enable_calls_;
}

int MemoryAutostart::disable_calls() const {
  std::lock_guard lock(mutex_);
  return disable_calls_;
}

void MemoryAutostart::fail_query(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  query_error_ = std::move(error);
}

void MemoryAutostart::fail_enable(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  enable_error_ = std::move(error);
}

void MemoryAutostart::fail_disable(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  disable_error_ = std::move(error);
}

}  // namespace tesmora::platform::testing
