// The presets an export dialog offers, loaded afresh each time it opens and
// starting from the active preset. The choice applies to one export only.
import { useEffect, useState } from "react";
import { invoke } from "../bridge/bridge";
import { invokeWithRetry } from "../ipc/invokeWithRetry";
import type { ExportPreset } from "../records/exportPreset";

export interface DialogPresets {
  // The properties of ExportModal's preset choice, or none while there is nothing to choose.
  modalProps: { exportPresets: ExportPreset[]; selectedExportPresetId: string; onExportPresetChange: (id: string) => void } | Record<string, never>;
  // The chosen preset record, or null when none is chosen.
  chosenPreset: () => ExportPreset | null;
}

function chosenIdOf(presets: ExportPreset[], activeId: unknown): string {
  if (presets.some((p) => p.id === activeId)) return activeId as string;
  return presets[0]?.id ?? "";
}

export function useDialogPresets(open: boolean): DialogPresets {
  const [presets, setPresets] = useState<ExportPreset[]>([]);
  const [chosenId, setChosenId] = useState("");

  useEffect(() => {
    if (!open) return;
    let current = true;
    setPresets([]);
    setChosenId("");
    invokeWithRetry(() => invoke("get_export_presets_bundle")).then(
      (bundle) => {
        if (!current) return;
        const list = Array.isArray(bundle?.presets) ? bundle.presets : [];
        setPresets(list);
        setChosenId(chosenIdOf(list, bundle?.activePresetId));
      },
      (error) => {
        console.error("Failed to load export presets:", error);
        if (!current) return;
        setPresets([]);
        setChosenId("");
      },
    );
    // An answer that arrives after the dialog has closed is dropped.
    return () => {
      current = false;
    };
  }, [open]);

  const ready = presets.length > 0 && chosenId !== "";
  return {
    modalProps: ready ? { exportPresets: presets, selectedExportPresetId: chosenId, onExportPresetChange: setChosenId } : {},
    chosenPreset: () => (chosenId === "" ? null : (presets.find((p) => p.id === chosenId) ?? null)),
  };
}
