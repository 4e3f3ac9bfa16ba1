// The guide editor's export of the open guide: the save dialog and one export
// command, its progress fed by export_progress.
import { useTranslation } from "react-i18next";
import { invoke } from "../bridge/bridge";
import { saveFileDialog } from "../bridge/shellOps";
import { rememberSaveFolder, suggestedSavePath } from "./saveFolders";
import { resolvedLanguage } from "../i18n/i18n";
import { buildInstructionOverrides } from "../instructions/buildInstructionOverrides";
import type { Translate } from "../instructions/localizeInstruction";
import { invokeWithRetry } from "../ipc/invokeWithRetry";
import type { Step } from "../records/step";
import { useToast } from "../toasts/ToastProvider";
import { exportCommandByFormat, formatInfo, type ExportFormat } from "./exportFormats";
import { exportFileStem } from "./exportFileStem";
import { heldBelowOne } from "./overlayState";
import { useExportJob, type ExportJobView } from "./useExportJob";

export interface GuideExport extends ExportJobView {
  runGuideExport: (format: ExportFormat) => Promise<void>;
}

interface GuideRef {
  id: string;
  title: string;
}

export function useGuideExport(guide: GuideRef, libraryId: string, steps: readonly Step[]): GuideExport {
  const { t } = useTranslation();
  const { showToast } = useToast();
  const { follow, ...job } = useExportJob();

  const runGuideExport = async (format: ExportFormat) => {
    const brandingPreset = job.presets.chosenPreset();
    job.closeDialog();
    const info = formatInfo(format);
    const upper = format.toUpperCase();
    try {
      const path = await saveFileDialog({
        title: t("timeline.saveDialogTitle", { format: upper }),
        defaultPath: suggestedSavePath(format, `${exportFileStem(guide.title)}.${info.extension}`),
        filters: [{ name: t(info.filterKey), extensions: [info.extension] }],
      });
      if (path === null || path === undefined) return;
      rememberSaveFolder(format, path);
      const request: Record<string, unknown> = {
        id: guide.id,
        targetPath: path,
        instructionOverrides: buildInstructionOverrides(steps, t as Translate),
        brandingPreset,
        libraryId,
      };
      if (info.sendsLocale) request.exportLocale = resolvedLanguage();
      await follow("export_progress", heldBelowOne, () => invokeWithRetry(() => invoke(exportCommandByFormat[format], request)), path);
    } catch (error) {
      console.error(`Failed to export ${format}:`, error);
      showToast(t("timeline.exportError", { format: upper }), "error");
      job.closeOverlay();
    }
  };

  return { ...job, runGuideExport };
}
