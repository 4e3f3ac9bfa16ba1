/*
 * Loads, stores and switches the bundle of export presets, which is kept in the local pool.
 */
#include "commands/export_presets.h"

#include "core/state.h"
#include "db/export_presets.h"
#include "db/preset_rules.h"
#include "util/id.h"

namespace tesmora::commands {

namespace {

// The standard preset's id is a fixed word that the identifier check need not accept, so it is let
// through first.
Status check_preset_id(std::string_view id) {
  if (id == db::kStandardPresetId) return {};
  return check_identifier(id);
}

}  // namespace

Result<core::Json> get_export_presets_bundle(core::Call& call) {
  auto state = TRY(call.state());
  auto bundle = TRY(db::get_presets_bundle(state->pools.local_pool()));
  return db::presets_bundle_to_json(bundle);
}

Result<core::Json> save_export_presets_bundle(core::Call& call) {
  auto value = TRY(call.value("bundle"));
  auto bundle = db::deserialize_presets_bundle(value);
  if (!bundle) return call.invalid_arg("bundle", bundle.error());
  auto state = TRY(call.state());
  // All ids are checked before the save, so one bad id leaves the stored bundle unchanged.
  for (const auto& p : bundle->presets) TRY(check_preset_id(p.id));
  TRY(check_preset_id(bundle->active_preset_id));
  TRY(db::save_presets_bundle(state->pools.local_pool(), *bundle));
  return core::Json(nullptr);
}

Result<core::Json> select_export_preset(core::Call& call) {
  auto preset_id = TRY(call.string("presetId"));
  auto state = TRY(call.state());
  TRY(check_preset_id(preset_id));
  const db::Pool& pool = state->pools.local_pool();
  auto bundle = TRY(db::get_presets_bundle(pool));
  bool found = false;
  for (const auto& p : bundle.presets) found = found || p.id == preset_id;
  // A well-formed id is not enough: even the standard id must belong to a preset in the stored
  // bundle.
  if (!found) return err("Preset not found.");
  bundle.active_preset_id = preset_id;
  TRY(db::apply_presets_bundle(pool, bundle));
  // Answers with the bundle changed in memory, without reading it back.
  return db::presets_bundle_to_json(bundle);
}

}  // namespace tesmora::commands
