// What every export of the page shares: its dialog with the presets, and the
// progress overlay that follows the core's progress event while the export's
// commands are outstanding and completes only once they have answered.
import { useState } from "react";
import { listen } from "../bridge/bridge";
import { heldBelowOne } from "./overlayState";
import { useDialogPresets, type DialogPresets } from "./useDialogPresets";

// The part of an export the page shows: the dialog and the overlay.
export interface ExportJobView {
  dialogOpen: boolean;
  openDialog: () => void;
  closeDialog: () => void;
  presets: DialogPresets;
  exportProgress: number | null;
  lastExportPath: string | null;
  closeOverlay: () => void;
}

export interface ExportJob extends ExportJobView {
  // Shows the overlay from 0 and feeds it from `event` through `progressOf`
  // until `commands` have answered; then the overlay completes with
  // `resultPath` to open. On failure the overlay closes and the error is
  // thrown on for the caller to report.
  follow: (event: string, progressOf: (payload: unknown) => number, commands: () => Promise<unknown>, resultPath: string) => Promise<void>;
}

export function useExportJob(): ExportJob {
  const [dialogOpen, setDialogOpen] = useState(false);
  const [exportProgress, setExportProgress] = useState<number | null>(null);
  const [lastExportPath, setLastExportPath] = useState<string | null>(null);
  const presets = useDialogPresets(dialogOpen);

  const closeOverlay = () => {
    setExportProgress(null);
    setLastExportPath(null);
  };

  const follow: ExportJob["follow"] = async (event, progressOf, commands, resultPath) => {
    try {
      setLastExportPath(null);
      setExportProgress(0);
      const stopListening = await listen(event, (payload) => setExportProgress(heldBelowOne(progressOf(payload))));
      try {
        await commands();
      } finally {
        stopListening();
      }
      setLastExportPath(resultPath);
      setExportProgress(1);
    } catch (error) {
      closeOverlay();
      throw error;
    }
  };

  return {
    dialogOpen,
    openDialog: () => setDialogOpen(true),
    closeDialog: () => setDialogOpen(false),
    presets,
    exportProgress,
    lastExportPath,
    closeOverlay,
    follow,
  };
}
