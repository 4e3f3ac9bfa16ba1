#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exporter/docx/document.h"
#include "exporter/docx/part_xml.h"
#include "exporter/memory_zip.h"
#include "util/result.h"

namespace tesmora::exporter::docx {

// The parts of the document's package: the XML parts by name, and the media
// parts as the document holds them (valid while the document is).
struct PackageParts {
  ZipEntries xml;
  std::vector<MediaFile> media;
};
// The document, header and footer parts with their relationships and
// media, and the styles, settings and font table parts.
PackageParts package_parts(const Document& document);

}  // namespace tesmora::exporter::docx
