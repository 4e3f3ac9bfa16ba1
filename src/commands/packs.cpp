#include "commands/packs.h"

#include "app/state.h"
#include "backup/guide_pack.h"

namespace tesmora::commands {

Result<app::Json> export_tesmora_guide_pack(app::Call& call) {
  const std::string destination = TRY(call.string("destinationPath"));
  const std::vector<std::string> ids = TRY(call.string_list("projectIds"));
  auto state = TRY(call.state());
  TRY(backup::write_guide_pack(call.app(), *state, destination, ids));
  return nullptr;
}

}  // namespace tesmora::commands
