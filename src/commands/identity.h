#pragma once

#include "app/call.h"

namespace tesmora::commands {

// This machine's id, as the core writes it into guides and locks.
Result<app::Json> get_machine_id_cmd(app::Call& call);

}  // namespace tesmora::commands
