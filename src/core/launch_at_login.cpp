#include "core/launch_at_login.h"

#include <cstdio>
#include <optional>
#include <string>

#include "db/settings.h"

namespace tesmora::core {
namespace {

// On when the stored text is exactly "true"; a failed read or no row is on.
bool wanted_on(const db::Pool& pool) {
  auto value = db::read_setting(pool, kLaunchAtLoginKey);
  return !value.ok() || !value.value() || *value.value() == "true";
}

void report(const char* what, const Status& status) {
  if (!status.ok()) std::fprintf(stderr, "launch_at_login: %s failed: %s\n", what, status.error().c_str());
}

}  // namespace

void sync_launch_at_login(platform::Autostart& autostart, const db::Pool& local_pool) {
  // Only a read that worked and found no row is a new installation; a passing
  // database error must not overwrite a stored "false".
  auto first = db::read_setting(local_pool, kLaunchAtLoginKey);
  if (first.ok() && !first.value()) (void)db::write_setting(local_pool, kLaunchAtLoginKey, "true");

  const bool on = wanted_on(local_pool);
  auto enabled = autostart.is_enabled();
  if (!enabled.ok()) {
    if (on) report("enable", autostart.enable());
    return;
  }
  if (on && !enabled.value()) report("enable", autostart.enable());
  if (!on && enabled.value()) report("disable", autostart.disable());
}

}  // namespace tesmora::core
