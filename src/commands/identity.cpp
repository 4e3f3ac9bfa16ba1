/*
 * Wraps the id that the core gets from the app's identity service in JSON.
 */
#include "commands/identity.h"

#include "core/identity.h"

namespace tesmora::commands {

Result<core::Json> get_machine_id_cmd(core::Call& call) {
  return core::Json(core::get_machine_id(*call.app().services().identity));
}

}  // namespace tesmora::commands
