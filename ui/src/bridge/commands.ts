// Every command of the core and service operation of the shell the page
// calls: its arguments and what it answers. invoke() takes only these names
// with these arguments, so a wrong name or argument fails the type check.
// Answers the page checks before it trusts them are typed `unknown`.
import type { ArchiveInspection } from "../records/archive";
import type { ExportPresetsBundle } from "../records/exportPreset";
import type { Project } from "../records/project";
import type { Step } from "../records/step";

type None = Record<string, never>;
type Library = { libraryId?: string | null };
type GuideRef = { libraryId?: string | null; projectId: string };
type DialogFilters = { name: string; extensions: string[] }[];

export interface Commands {
  // guides and steps
  // With sinceVersion (the poll of a team library): {version} alone while
  // the list is that version's, else {version, projects}.
  get_projects: { args: Library & { sinceVersion?: string }; result: Project[] };
  get_unreadable_projects: { args: Library; result: unknown };
  create_project: { args: Library & { title: string; description?: string | null }; result: Project };
  update_project: { args: Library & { id: string; title?: string; description?: string | null }; result: unknown };
  delete_project: { args: Library & { id: string }; result: unknown };
  get_steps: { args: GuideRef; result: Step[] };
  get_steps_for_project_ids: {
    args: { projectIds: string[]; libraryIdsByProject?: Record<string, string | null> };
    result: Record<string, Step[]>;
  };
  insert_empty_step: {
    args: GuideRef & { orderIndex: number; actionType?: string | null };
    result: Step;
  };
  delete_step: { args: GuideRef & { id: string }; result: unknown };
  update_step_order: { args: Library & { steps: Step[] }; result: unknown };
  update_step_description: { args: GuideRef & { id: string; description: string | null }; result: unknown };
  update_step_instruction: { args: GuideRef & { id: string; instruction: string | null }; result: unknown };
  update_step_viewport: { args: GuideRef & { id: string; zoom: number; x: number; y: number }; result: unknown };
  save_masked_image: { args: GuideRef & { id: string; base64Image: string }; result: unknown };
  get_storage_path: { args: None; result: string };
  get_storage_path_for_id: { args: Library; result: string };
  open_folder: { args: { path: string }; result: unknown };
  // settings and identity
  get_setting: { args: { key: string }; result: string | null };
  set_setting: { args: { key: string; value: string }; result: unknown };
  get_machine_id_cmd: { args: None; result: string };
  is_launch_at_login_supported: { args: None; result: boolean };
  set_launch_at_login_enabled: { args: { enabled: boolean }; result: unknown };
  get_main_window_unfocused_since_unix: { args: None; result: unknown };
  exit_application: { args: None; result: unknown };
  // recording
  get_recording_status: { args: None; result: unknown };
  start_recording: { args: GuideRef & { insertAtIndex: number | null }; result: unknown };
  stop_recording: { args: None; result: unknown };
  set_pause_status: { args: { paused: boolean }; result: unknown };
  capture_manual_step: { args: None; result: unknown };
  // exports and presets
  export_project_to_pdf: { args: object; result: unknown };
  export_project_to_markdown: { args: object; result: unknown };
  export_project_to_html: { args: object; result: unknown };
  export_project_to_docx: { args: object; result: unknown };
  bulk_export_projects: { args: { req: object }; result: unknown };
  get_export_presets_bundle: { args: None; result: ExportPresetsBundle };
  save_export_presets_bundle: { args: { bundle: ExportPresetsBundle }; result: unknown };
  select_export_preset: { args: { presetId: string }; result: ExportPresetsBundle };
  upload_pdf_template: { args: { sourcePath: string; skipCommitToSettings?: boolean }; result: string };
  // backups and packs
  get_backup_prefs: { args: None; result: unknown };
  get_default_backup_zip_filename: { args: None; result: string };
  export_tesmora_backup: { args: { destinationPath: string }; result: unknown };
  import_tesmora_backup: { args: { sourceZipPath: string }; result: unknown };
  inspect_backup_archive: { args: { zipPath: string }; result: ArchiveInspection };
  import_tesmora_guides_merge: { args: { sourceZipPath: string; projectIds: string[] }; result: unknown };
  import_tesmora_presets_merge: { args: { sourceZipPath: string }; result: unknown };
  export_tesmora_guide_pack: { args: { destinationPath: string; projectIds: string[] }; result: unknown };
  export_tesmora_preset_pack: { args: { destinationPath: string }; result: unknown };
  // team libraries
  get_collaboration_settings: {
    args: None;
    result: {
      libraries?: unknown;
      display_name?: unknown;
      initial_display_name?: unknown;
      notify_shared?: unknown;
      notify_updated?: unknown;
      notify_deleted?: unknown;
      machine_id?: unknown;
    };
  };
  add_collaboration_library: { args: { name: string; path: string }; result: unknown };
  remove_collaboration_library: { args: { id: string }; result: unknown };
  set_collaboration_display_name: { args: { name: string }; result: unknown };
  get_shared_guide_availability: { args: Library & { sinceVersion?: string }; result: unknown };
  check_team_library_folder: { args: Library; result: { path: string; exists: boolean } };
  move_to_library: { args: GuideRef & { createMissingFolder?: boolean }; result: unknown };
  move_to_local: { args: GuideRef; result: unknown };
  acquire_edit_lock: { args: GuideRef; result: unknown };
  release_edit_lock: { args: GuideRef; result: unknown };
  abandon_edit_lock: { args: GuideRef; result: unknown };
  restore_set_aside_edits: { args: GuideRef; result: { title?: unknown } | null };
  // updates
  fetch_updater_manifest: { args: { url: string }; result: unknown };
  "plugin:updater|check": { args: { allowDowngrades?: boolean }; result: { version?: unknown; date?: unknown } | null };
  "plugin:updater|download_and_install": { args: { version: string }; result: unknown };
  // the shell's own operations
  "plugin:app|version": { args: None; result: string };
  "plugin:opener|open_url": { args: { url: string; with?: string | null }; result: unknown };
  "plugin:dialog|save": {
    args: { options: { title?: string; defaultPath?: string; filters?: DialogFilters } };
    result: string | null;
  };
  "plugin:dialog|open": {
    args: { options: { title?: string; filters?: DialogFilters; multiple?: boolean; directory?: boolean } };
    result: string | string[] | null;
  };
  "plugin:window|get_all_windows": { args: None; result: unknown };
  "plugin:window|show": { args: { label: string }; result: unknown };
  "plugin:window|hide": { args: { label: string }; result: unknown };
  "plugin:window|set_always_on_top": { args: { label: string; value: boolean }; result: unknown };
  "plugin:window|primary_monitor": { args: None; result: unknown };
  "plugin:window|set_position": { args: { x: number; y: number }; result: unknown };
  "plugin:window|start_dragging": { args: None; result: unknown };
}

export type CommandName = keyof Commands;
export type CommandArgs<C extends CommandName> = Commands[C]["args"];
export type CommandResult<C extends CommandName> = Commands[C]["result"];
// The arguments may be left out where the command takes none.
export type ArgsParameter<C extends CommandName> = None extends CommandArgs<C>
  ? [args?: CommandArgs<C>]
  : [args: CommandArgs<C>];
