#pragma once

#include <string>

#include "exporter/docx/document.h"
#include "util/result.h"

namespace tesmora::exporter::docx {

// The document as a DOCX package (a zip) in memory: the document, header
// and footer parts with their relationships and media, and the styles,
// settings and font table parts. The error is the zip layer's text.
Result<std::string> pack_docx(const Document& document);

}  // namespace tesmora::exporter::docx
