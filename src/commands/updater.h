#pragma once

// The shell's updater operations, run by the core:
//   plugin:updater|check {allowDowngrades?: bool} -> null | {version,
//       currentVersion, date, body}
//   plugin:updater|download_and_install {version} -> null, with the events
//       "updater-progress" {event: "Started", data: {contentLength}} |
//       {event: "Progress", data: {chunkLength}} | {event: "Finished"};
//       after the answer the program starts again in the new version.

#include "app/call.h"

namespace tesmora::commands {

inline constexpr std::string_view kUpdaterProgressEvent = "updater-progress";

Result<app::Json> updater_check(app::Call& call);
Result<app::Json> updater_download_and_install(app::Call& call);

}  // namespace tesmora::commands
