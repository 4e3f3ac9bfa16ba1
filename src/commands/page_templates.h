#pragma once

// Page template files of export presets, in the templates folder of the
// storage folder: upload (a PDF becomes the image of its first page),
// removal from the active preset, and opening the current one.

#include "core/call.h"

namespace tesmora::commands {

// sourcePath, skipCommitToSettings (optional): the new template path; unless
// skipped, it becomes the active preset's template.
Result<core::Json> upload_pdf_template(core::Call& call);
// Takes the template away from the active preset; null.
Result<core::Json> remove_pdf_template(core::Call& call);
// Opens the current template image with the desktop's image program; null.
Result<core::Json> open_pdf_template(core::Call& call);

}  // namespace tesmora::commands
