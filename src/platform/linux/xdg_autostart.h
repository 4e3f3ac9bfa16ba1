#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/autostart.h"

namespace tesmora::platform::linux_backend {

// The XDG autostart entry <config>/autostart/<app name>.desktop, where
// <config> is $XDG_CONFIG_HOME when absolute, else ~/.config. It starts the
// running executable with no arguments.
class XdgAutostart final : public Autostart {
 public:
  struct Options {
    // The entry file; nullopt when no configuration folder is known, with
    // the reason in `unknown_reason`.
    std::optional<std::filesystem::path> entry_file;
    std::string unknown_reason;
    std::string app_name;
    std::filesystem::path executable;
  };

  explicit XdgAutostart(Options options);

  Result<bool> is_enabled() override;
  Status enable() override;
  Status disable() override;

 private:
  Result<std::filesystem::path> entry_file() const;

  Options options_;
};

// For the process: the entry named after `app_name`, starting /proc/self/exe.
std::shared_ptr<Autostart> make_xdg_autostart(std::string_view app_name);

// One argument of an Exec key, quoted and escaped as the Desktop Entry rules
// ask: quoted when it holds a reserved character, `"`, `` ` ``, `$` and `\`
// escaped inside the quotes, `%` doubled; then the string-value escapes
// (`\\`, `\n`, `\t`, `\r`) applied over the whole.
std::string desktop_exec_argument(std::string_view argument);

// The text of the entry for `app_name` starting `executable`.
std::string autostart_entry_text(std::string_view app_name, const std::filesystem::path& executable);

// Whether an entry's text leaves it switched on (no Hidden=true, no
// X-GNOME-Autostart-enabled=false in its [Desktop Entry] group).
bool autostart_entry_switched_on(std::string_view text);

}  // namespace tesmora::platform::linux_backend
