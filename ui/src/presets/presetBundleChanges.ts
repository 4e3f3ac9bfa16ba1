// The bundle after a preset is committed from the editor or deleted.
import { STANDARD_PRESET_ID, type ExportPreset, type ExportPresetsBundle } from "../records/exportPreset";
import type { PresetEditorMode } from "./PresetEditorDialog";

// A preset just created becomes the active one; an edited one keeps its place.
export function withCommittedPreset(bundle: ExportPresetsBundle, preset: ExportPreset, mode: PresetEditorMode): ExportPresetsBundle {
  const presets = [...bundle.presets];
  const at = mode === "edit" ? presets.findIndex((p) => p.id === preset.id) : -1;
  if (at >= 0) presets[at] = preset;
  else presets.push(preset);
  return { presets, activePresetId: mode === "create" ? preset.id : bundle.activePresetId };
}

// Deleting the active preset makes the built-in one active again.
export function withoutPreset(bundle: ExportPresetsBundle, id: string): ExportPresetsBundle {
  return {
    presets: bundle.presets.filter((p) => p.id !== id),
    activePresetId: bundle.activePresetId === id ? STANDARD_PRESET_ID : bundle.activePresetId,
  };
}
