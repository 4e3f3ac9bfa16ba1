#pragma once

// The rows of an archive's database, checked before anything reads them for
// use (a look inside, either merge, a restore): the archive brings rows this
// program's own writers could have written, or it is not used. Every text is
// valid UTF-8 within the longest the program lets a user type or records,
// every date and time is in the form the program stores, every whole number
// fits its field, ids are the lowercase UUIDs the program makes, no guide
// holds more steps than a guide may, every step belongs to a guide of the
// archive and its screenshot lies in the library, and every setting that
// start-up reads reads as start-up reads it. The database's schema has been
// checked first (check_archive_schema).

#include <filesystem>
#include <string_view>

#include "util/result.h"

namespace tesmora::backup {

// The first fault, naming the guide (by its title, or its id when the title
// is not readable) or the setting, and what is wrong, e.g. "The archive's
// guide \"Month end\" has a title longer than 1,000 characters, so the
// archive is not used."
Status check_archive_rows(const std::filesystem::path& db_file);

// A preset's template path: blank (no template) or a file of the templates
// folder. "The archive's presets name a template outside the templates
// folder: <path>".
Status check_template_path(std::string_view path);

}  // namespace tesmora::backup
