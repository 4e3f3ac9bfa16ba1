import type { ExportPreset } from "../records/exportPreset";

export type ColourField = "annotationColor" | "stepNumberColor" | "stepNumberTextColor" | "titleAccentColor";

// The colour rows of a preset, in the order they are shown.
export const colourRows: readonly { field: ColourField; labelKey: string }[] = [
  { field: "annotationColor", labelKey: "settings.export.annotationColor" },
  { field: "stepNumberColor", labelKey: "settings.export.stepNumberColor" },
  { field: "stepNumberTextColor", labelKey: "settings.export.stepNumberTextColor" },
  { field: "titleAccentColor", labelKey: "settings.export.titleAccentColor" },
];

export type PresetColours = Pick<ExportPreset, ColourField>;
