// The guide editor's export of the open guide: the dialog, the save dialog,
// one export command and the progress overlay fed by export_progress.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { invoke, listen } from "../bridge/bridge";
import { saveFileDialog } from "../bridge/shellOps";
import { resolvedLanguage } from "../i18n/i18n";
import { buildInstructionOverrides } from "../instructions/buildInstructionOverrides";
import type { Translate } from "../instructions/localizeInstruction";
import { invokeWithRetry } from "../ipc/invokeWithRetry";
import type { Step } from "../records/step";
import { useToast } from "../toasts/ToastProvider";
import { exportCommandByFormat, formatInfo, type ExportFormat } from "./exportFormats";
import { heldBelowOne } from "./overlayState";
import { useDialogPresets, type DialogPresets } from "./useDialogPresets";

export interface GuideExport {
  dialogOpen: boolean;
  openDialog: () => void;
  closeDialog: () => void;
  presets: DialogPresets;
  runGuideExport: (format: ExportFormat) => Promise<void>;
  exportProgress: number | null;
  lastExportPath: string | null;
  closeOverlay: () => void;
}

interface GuideRef {
  id: string;
  title: string;
}

export function useGuideExport(guide: GuideRef, libraryId: string, steps: readonly Step[]): GuideExport {
  const { t } = useTranslation();
  const { showToast } = useToast();
  const [dialogOpen, setDialogOpen] = useState(false);
  const [exportProgress, setExportProgress] = useState<number | null>(null);
  const [lastExportPath, setLastExportPath] = useState<string | null>(null);
  const presets = useDialogPresets(dialogOpen);

  const runGuideExport = async (format: ExportFormat) => {
    const brandingPreset = presets.chosenPreset();
    setDialogOpen(false);
    const info = formatInfo(format);
    const upper = format.toUpperCase();
    let stopListening: (() => void) | null = null;
    try {
      const path = await saveFileDialog({
        title: t("timeline.saveDialogTitle", { format: upper }),
        defaultPath: `${guide.title}.${info.extension}`,
        filters: [{ name: t(info.filterKey), extensions: [info.extension] }],
      });
      if (path === null || path === undefined) return;
      setExportProgress(0);
      stopListening = await listen("export_progress", (payload) => setExportProgress(heldBelowOne(payload)));
      const request: Record<string, unknown> = {
        id: guide.id,
        targetPath: path,
        instructionOverrides: buildInstructionOverrides(steps, t as Translate),
        brandingPreset,
        libraryId,
      };
      if (info.sendsLocale) request.exportLocale = resolvedLanguage();
      try {
        await invokeWithRetry(() => invoke(exportCommandByFormat[format], request));
      } finally {
        stopListening();
        stopListening = null;
      }
      setLastExportPath(path);
      setExportProgress(1);
    } catch (error) {
      stopListening?.();
      console.error(`Failed to export ${format}:`, error);
      showToast(t("timeline.exportError", { format: upper }), "error");
      setExportProgress(null);
    }
  };

  return {
    dialogOpen,
    openDialog: () => setDialogOpen(true),
    closeDialog: () => setDialogOpen(false),
    presets,
    runGuideExport,
    exportProgress,
    lastExportPath,
    closeOverlay: () => setExportProgress(null),
  };
}
