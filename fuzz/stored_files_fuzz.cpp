// Files that other machines write and this one reads: preset bundles, zip
// archives, backup manifests and images. Any bytes give a value or an error, never a crash,
// and a decoded image has exactly the pixels its size says.

#include <string_view>

#include "backup/manifest.h"
#include "db/export_preset_types.h"
#include "exporter/memory_zip.h"
#include "fuzz_target.h"
#include "images/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)tesmora::db::presets_bundle_from_text(bytes);
  if (auto entries = tesmora::exporter::read_memory_zip(bytes)) {
    for (const auto& [name, content] : *entries) FUZZ_CHECK(!name.empty() || content.size() < (1u << 31), "entry");
  }
  // A manifest that reads is written again and reads back the same.
  if (auto manifest = tesmora::backup::parse_backup_manifest(bytes)) {
    auto again = tesmora::backup::parse_backup_manifest(tesmora::backup::backup_manifest_to_pretty_json(*manifest));
    FUZZ_CHECK(again.ok(), "manifest written again reads");
    FUZZ_CHECK(again->entries == manifest->entries && again->archive_kind == manifest->archive_kind,
               "manifest round trip");
  }
  if (auto image = tesmora::images::decode_image(bytes)) {
    FUZZ_CHECK(image->pixels.size() == static_cast<size_t>(image->width) * image->height * 4, "pixel count");
  }
  return 0;
}

std::vector<std::string> fuzz_seeds() {
  tesmora::exporter::MemoryZipWriter zip;
  (void)zip.add("a.txt", "hello");
  (void)zip.add("dir/b.json", R"({"presets":[]})");
  std::string archive = zip.finish().value_or("");
  static constexpr char kPngHead[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0";
  return {
      R"({"presets":[{"id":"a","name":"n","pdfTemplatePath":""}],"activePresetId":"a"})",
      R"([[["a","b",""]],"a"])",
      archive,
      R"({"formatVersion":1,"exportedAtUnixSecs":7,"exporterAppSemver":"1.0.0","entries":[{"path":"storage/a","sha256_hex":"00"}],"archiveKind":"guide_pack"})",
      std::string(kPngHead, sizeof kPngHead - 1),
      "\xFF\xD8\xFF\xE0\0\x10JFIF"};
}
