#pragma once

// The logo placed at the top of every export: a file in the branding folder
// of the storage folder, named by the setting custom_logo_url.

#include "core/call.h"

namespace tesmora::commands {

inline constexpr std::string_view kCustomLogoUrlKey = "custom_logo_url";

// sourcePath: copied to branding/logo.<extension>; the relative path.
Result<core::Json> upload_logo(core::Call& call);
// Clears the setting (the file stays); null.
Result<core::Json> remove_logo(core::Call& call);

}  // namespace tesmora::commands
