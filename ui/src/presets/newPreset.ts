import { defaultPresetColors, type ExportPreset } from "../records/exportPreset";

// A preset made in the editor: no template, no bands, the default colours.
export function newPreset(name: string): ExportPreset {
  return {
    id: crypto.randomUUID(),
    name,
    pdfTemplatePath: "",
    templateHeaderHeight: 0,
    templateFooterHeight: 0,
    ...defaultPresetColors,
  };
}
