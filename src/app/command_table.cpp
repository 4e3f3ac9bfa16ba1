/*
 * Links the names of commands to their handlers and to the place where each handler runs, the main
 * thread or a task. Two arrays fixed at compile time hold the entries, one for the commands and
 * one for the updater's service operations, and two accessors hand them out as spans. A caller
 * passes one of these spans to find_command, which does a binary search and gives back the entry
 * or null. That search relies on the entries being sorted by name. No handler is called here; the
 * tables just carry the pointers.
 */
#include "app/command_table.h"

#include <algorithm>
#include <array>

#include "app/page_look.h"
#include "commands/app_lifecycle.h"
#include "commands/backup.h"
#include "commands/bulk_export.h"
#include "commands/collaboration.h"
#include "commands/export.h"
#include "commands/export_docx.h"
#include "commands/export_pdf.h"
#include "commands/export_presets.h"
#include "commands/identity.h"
#include "commands/logo.h"
#include "commands/open_folder.h"
#include "commands/packs.h"
#include "commands/page_templates.h"
#include "commands/project.h"
#include "commands/recording.h"
#include "commands/settings.h"
#include "commands/shared_guides.h"
#include "commands/step.h"
#include "commands/storage_path.h"
#include "commands/updater.h"
#include "commands/updater_manifest.h"

namespace tesmora::app {
namespace {

// Short names for the second column of the tables. Neighbouring commands can differ, so set it for
// the command itself: start_recording is a task, while stop_recording and set_pause_status run on
// the main thread.
constexpr Runs M = Runs::MainThread;
constexpr Runs T = Runs::Task;

// To give a command its body, replace its nullptr by the handler.
constexpr std::array kCommands = {
    CommandEntry{"abandon_edit_lock", T, commands::abandon_edit_lock},
    CommandEntry{"acquire_edit_lock", T, commands::acquire_edit_lock},
    CommandEntry{"add_collaboration_library", T, commands::add_collaboration_library},
    CommandEntry{"bulk_export_projects", T, &commands::bulk_export_projects},
    CommandEntry{"capture_manual_step", T, &commands::capture_manual_step},
    CommandEntry{"check_team_library_folder", T, commands::check_team_library_folder},
    CommandEntry{"create_project", T, &commands::create_project},
    CommandEntry{"delete_project", T, &commands::delete_project},
    CommandEntry{"delete_step", T, &commands::delete_step},
    CommandEntry{"exit_application", M, &commands::exit_application},
    CommandEntry{"export_guide_pack", T, &commands::export_tesmora_guide_pack},
    CommandEntry{"export_project_to_docx", T, &commands::export_project_to_docx},
    CommandEntry{"export_project_to_html", T, &commands::export_project_to_html},
    CommandEntry{"export_project_to_markdown", T, &commands::export_project_to_markdown},
    CommandEntry{"export_project_to_pdf", T, &commands::export_project_to_pdf},
    CommandEntry{"export_tesmora_backup", T, &commands::export_tesmora_backup},
    CommandEntry{"export_tesmora_guide_pack", T, &commands::export_tesmora_guide_pack},
    CommandEntry{"export_tesmora_preset_pack", T, &commands::export_tesmora_preset_pack},
    CommandEntry{"fetch_updater_manifest", T, &commands::fetch_updater_manifest},
    CommandEntry{"get_backup_prefs", T, &commands::get_backup_prefs},
    CommandEntry{"get_collaboration_settings", T, commands::get_collaboration_settings},
    CommandEntry{"get_default_backup_zip_filename", M, &commands::get_default_backup_zip_filename},
    CommandEntry{"get_export_presets_bundle", T, &commands::get_export_presets_bundle},
    CommandEntry{"get_machine_id_cmd", T, &commands::get_machine_id_cmd},
    CommandEntry{"get_main_window_unfocused_since_unix", M, &commands::get_main_window_unfocused_since_unix},
    CommandEntry{"get_projects", T, &commands::get_projects},
    CommandEntry{"get_recording_status", M, &commands::get_recording_status},
    CommandEntry{"get_setting", T, &commands::get_setting},
    CommandEntry{"get_shared_guide_availability", T, commands::get_shared_guide_availability},
    CommandEntry{"get_steps", T, &commands::get_steps},
    CommandEntry{"get_steps_for_project_ids", T, &commands::get_steps_for_project_ids},
    CommandEntry{"get_storage_path", M, &commands::get_storage_path},
    CommandEntry{"get_storage_path_for_id", T, &commands::get_storage_path_for_id},
    CommandEntry{"get_unreadable_projects", T, &commands::get_unreadable_projects},
    CommandEntry{"import_tesmora_backup", T, &commands::import_tesmora_backup},
    CommandEntry{"import_tesmora_guides_merge", T, &commands::import_tesmora_guides_merge},
    CommandEntry{"import_tesmora_presets_merge", T, &commands::import_tesmora_presets_merge},
    CommandEntry{"insert_empty_step", T, &commands::insert_empty_step},
    CommandEntry{"inspect_backup_archive", T, &commands::inspect_backup_archive},
    CommandEntry{"is_launch_at_login_supported", M, &commands::is_launch_at_login_supported},
    CommandEntry{"move_to_library", T, commands::move_to_library},
    CommandEntry{"move_to_local", T, commands::move_to_local},
    CommandEntry{"open_folder", M, &commands::open_folder},
    CommandEntry{"open_pdf_template", T, &commands::open_pdf_template},
    CommandEntry{"release_edit_lock", T, commands::release_edit_lock},
    CommandEntry{"release_edit_locks", T, commands::release_edit_locks},
    CommandEntry{"remove_collaboration_library", T, commands::remove_collaboration_library},
    CommandEntry{"remove_logo", T, &commands::remove_logo},
    CommandEntry{"remove_pdf_template", T, &commands::remove_pdf_template},
    CommandEntry{"reorder_steps", T, &commands::reorder_steps},
    CommandEntry{"restore_set_aside_edits", T, commands::restore_set_aside_edits},
    CommandEntry{"save_export_presets_bundle", T, &commands::save_export_presets_bundle},
    CommandEntry{"save_masked_image", T, &commands::save_masked_image},
    CommandEntry{"select_export_preset", T, &commands::select_export_preset},
    CommandEntry{"set_collaboration_display_name", T, commands::set_collaboration_display_name},
    CommandEntry{"set_launch_at_login_enabled", T, &commands::set_launch_at_login_enabled},
    CommandEntry{"set_pause_status", M, &commands::set_pause_status},
    CommandEntry{"set_setting", T, &set_setting_and_page_look},
    CommandEntry{"start_recording", T, &commands::start_recording},
    CommandEntry{"stop_recording", M, &commands::stop_recording},
    CommandEntry{"update_project", T, &commands::update_project},
    CommandEntry{"update_step_description", T, &commands::update_step_description},
    CommandEntry{"update_step_instruction", T, &commands::update_step_instruction},
    CommandEntry{"update_step_order", T, &commands::update_step_order},
    CommandEntry{"update_step_viewport", T, &commands::update_step_viewport},
    CommandEntry{"upload_logo", T, &commands::upload_logo},
    CommandEntry{"upload_pdf_template", T, &commands::upload_pdf_template},
};

// The array takes its size from its rows, so a row lost in an edit would otherwise still compile.
// Adding or removing a command means changing this number too. It counts names, not handlers:
// export_guide_pack and export_tesmora_guide_pack share one.
static_assert(kCommands.size() == 67);
// Looks for a first pair of neighbours in which the left name is not smaller than the right;
// reaching the end means there is none. Greater catches a wrong order and equal catches a
// duplicate. Comparing neighbours is enough, since the order then holds across the whole table. A
// name that is the start of another comes first, as release_edit_lock does before
// release_edit_locks.
static_assert(std::ranges::adjacent_find(kCommands, [](const CommandEntry& a,
                                                       const CommandEntry& b) { return a.name >= b.name; }) ==
                  kCommands.end(),
              "the command table must stay sorted by name, without duplicates");

// The shell's service operations the core runs: the updater's, which need
// the settings and the workers (a download takes minutes).
constexpr std::array kServiceOperations = {
    CommandEntry{"plugin:updater|check", T, &commands::updater_check},
    CommandEntry{"plugin:updater|download_and_install", T, &commands::updater_download_and_install},
};

}  // namespace

// The span views the static array without copying it, so it and pointers to its entries stay valid
// while the program runs.
std::span<const CommandEntry> command_table() { return kCommands; }
// Kept apart from the commands, so a "plugin:updater|" name is not found through command_table().
// The assertions above cover kCommands alone; a new entry here has to be put in name order by
// hand.
std::span<const CommandEntry> service_operation_table() { return kServiceOperations; }

// Expects a table sorted by name and returns null for a name it does not hold. The result points
// into the table's own storage and is valid as long as that is.
const CommandEntry* find_command(std::span<const CommandEntry> table, std::string_view name) {
  // Compares the name member of the entries with the wanted name and stops at the first one that
  // is not smaller. For 67 entries that takes at most 7 comparisons.
  auto it = std::ranges::lower_bound(table, name, {}, &CommandEntry::name);
  // A lower bound is just the place where the name would belong. "get_step" lands on get_steps, so
  // the names must be compared again. A name past the last entry gives end(), which has to be
  // tested before it is dereferenced.
  if (it == table.end() || it->name != name) return nullptr;
  return &*it;
}

}  // namespace tesmora::app
