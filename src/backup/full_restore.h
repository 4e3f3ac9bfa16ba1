#pragma once

// The full restore: the archive unpacked into a staging folder and checked,
// then copied beside the live storage folder, and the two swapped by
// renames, so that at every moment (a crash included) the application data
// folder holds one whole library, the old or the new. The program then
// starts anew on the restored files.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/app.h"
#include "core/state.h"
#include "util/result.h"

namespace tesmora::backup {

// Fills `target` (emptied first) from `source`: folders and regular files,
// links skipped, reporting from..to per file.
Status copy_staged_tree(const std::filesystem::path& source, const std::filesystem::path& target, core::App* progress,
                        float from, float to);

// Sets `restart_needed` once the live database has been closed: from then on
// every ending, success or failure, needs the program to start again. The
// caller asks for that restart after the page has its answer.
Status run_full_restore(core::App& app, core::AppState& state, const std::filesystem::path& source,
                        bool& restart_needed);

// At start-up, before the storage folder is opened: finishes the swap of a
// restore that ended between its two renames, and removes a copy that a
// restore left unfinished.
void recover_interrupted_restore(const std::filesystem::path& app_data_dir);

// A restore keeps the library it replaced beside the restored one until a
// start has opened the restored one; the restored storage names that
// folder. After the storage opened: removes the folder it names. When it
// could not be opened: sets the restored library aside (as
// "Tesmora_storage_failed_restore_…") and puts the library it replaced back
// in its place; false when it names none to put back.
void forget_libraries_before_restore(const std::filesystem::path& app_data_dir);
bool put_back_library_before_restore(const std::filesystem::path& app_data_dir, const std::string& why);

// The restore reaches the steps "closed", "copied", "moved aside", "swapped"
// and "cleaned" (backup/step_hook.h).

}  // namespace tesmora::backup
