#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "platform/autostart.h"

namespace tesmora::platform::testing {

// The start-at-login entry as two flags: whether it exists and whether the
// user has switched it off. Each operation can be made to fail.
class MemoryAutostart final : public Autostart {
 public:
  struct Entry {
    bool exists = false;
    bool switched_off = false;
  };

  Result<bool> is_enabled() override;
  Status enable() override;
  Status disable() override;

  Entry entry() const;
  void set_entry(Entry entry);
  int enable_calls() const;
  int disable_calls() const;

  void fail_query(std::optional<std::string> error);
  void fail_enable(std::optional<std::string> error);
  void fail_disable(std::optional<std::string> error);

 private:
  mutable std::mutex mutex_;
  Entry entry_;
  int enable_calls_ = 0;
  int disable_calls_ = 0;
  std::optional<std::string> query_error_, enable_error_, disable_error_;
};

}  // namespace tesmora::platform::testing
