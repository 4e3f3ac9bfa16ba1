#pragma once

#include "core/call.h"

namespace tesmora::commands {

// This machine's id, as the core writes it into guides and locks.
Result<core::Json> get_machine_id_cmd(core::Call& call);

}  // namespace tesmora::commands
