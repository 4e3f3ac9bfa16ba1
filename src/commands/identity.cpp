#include "commands/identity.h"

#include "app/identity.h"

namespace tesmora::commands {

Result<app::Json> get_machine_id_cmd(app::Call& call) {
  return app::Json(app::get_machine_id(*call.app().services().identity));
}

}  // namespace tesmora::commands
