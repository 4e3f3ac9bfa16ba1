#include "backup/inspection.h"

#include "backup/pack_archive.h"
#include "db/export_preset_types.h"
#include "db/row_reader.h"
#include "db/settings.h"

namespace tesmora::backup {
namespace {

Result<platform::Json> read_guides(const db::Pool& pool) {
  auto lease = TRY(pool.acquire());
  auto stmt = TRY(lease->prepare(
      // Counted in one pass over the steps: the tables have no index on the
      // guide, so a count per guide would read every step once per guide.
      "SELECT p.id, p.title, p.description, coalesce(c.n, 0) AS step_count FROM projects p "
      "LEFT JOIN (SELECT project_id, COUNT(*) AS n FROM steps GROUP BY project_id) c ON c.project_id = p.id "
      "ORDER BY p.title COLLATE NOCASE ASC"));
  platform::Json out = platform::Json::array();
  while (TRY(stmt.step())) {
    db::RowReader row(stmt);
    platform::Json guide = platform::Json::object();
    guide["id"] = TRY(row.text("id"));
    guide["title"] = TRY(row.text("title"));
    auto description = TRY(row.optional_text("description"));
    guide["description"] = description ? platform::Json(*description) : platform::Json(nullptr);
    guide["stepCount"] = stmt.column_int64(3);
    out.push_back(std::move(guide));
  }
  return out;
}

}  // namespace

platform::Json archive_preset_names(const db::Pool& pool) {
  platform::Json names = platform::Json::array();
  auto text = db::read_setting(pool, "export_presets_json");
  if (!text || !*text) return names;
  auto bundle = db::presets_bundle_from_text(**text);
  if (!bundle) return names;
  for (const auto& preset : bundle->presets) names.push_back(preset.name);
  return names;
}

Result<platform::Json> inspect_archive(const std::filesystem::path& archive) {
  // A look inside reads the manifest and the database only: the pictures
  // are for a merge, which unpacks and checks them.
  ArchiveReading reading;
  reading.only_under.emplace();
  OpenedArchive opened = TRY(open_archive(archive, reading));
  const BackupManifest& m = opened.manifest();
  platform::Json out = platform::Json::object();
  out["archiveKind"] = archive_kind_name(m.archive_kind);
  out["formatVersion"] = m.format_version;
  out["exportedAtUnixSecs"] = m.exported_at_unix_secs;
  out["exporterAppSemver"] = m.exporter_app_semver;
  out["projects"] = TRY(read_guides(opened.pool()));
  out["presetNames"] = archive_preset_names(opened.pool());
  return out;
}

}  // namespace tesmora::backup
