#pragma once

// The shell's updater operations, run by the core:
//   plugin:updater|check {allowDowngrades?: bool} -> null | {version,
//       currentVersion, date, body}
//   plugin:updater|download_and_install {version} -> null, with the events
//       "updater-progress" {event: "Started", data: {contentLength}} |
//       {event: "Progress", data: {chunkLength}} | {event: "Finished"};
//       after the answer the program starts again in the new version.

#include "core/call.h"

namespace tesmora::commands {

inline constexpr std::string_view kUpdaterProgressEvent = "updater-progress";

Result<core::Json> updater_check(core::Call& call);
Result<core::Json> updater_download_and_install(core::Call& call);

}  // namespace tesmora::commands
