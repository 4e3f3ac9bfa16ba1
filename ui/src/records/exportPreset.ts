// Branding presets as the core stores them in the setting export_presets_json
// (camelCase keys), and their bundle.
export type ExportPreset = {
  id: string;
  name: string;
  pdfTemplatePath: string;
  templateHeaderHeight: number;
  templateFooterHeight: number;
  annotationColor: string;
  titleAccentColor: string;
  stepNumberColor: string;
  stepNumberTextColor: string;
};

export type ExportPresetsBundle = {
  presets: ExportPreset[];
  activePresetId: string;
};

// The id of the built-in preset, which is never edited or deleted here.
export const STANDARD_PRESET_ID = "standard";

export const defaultPresetColors = {
  annotationColor: "#FFA500",
  titleAccentColor: "#39a1df",
  stepNumberColor: "#39a1df",
  stepNumberTextColor: "#ffffff",
} as const;
