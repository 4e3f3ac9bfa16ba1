// The dashboard's bulk export: the dialog, the lock check, the folder picker,
// the steps of every guide for their texts, and the core's bulk export with
// its progress in the overlay.
import { useTranslation } from "react-i18next";
import { invoke } from "../bridge/bridge";
import type { CommandArgs } from "../bridge/commands";
import { pickFolderDialog } from "../bridge/shellOps";
import type { ExportFormat } from "../export/exportFormats";
import { heldBelowOne } from "../export/overlayState";
import { useExportJob, type ExportJobView } from "../export/useExportJob";
import { resolvedLanguage } from "../i18n/i18n";
import { buildInstructionOverrides } from "../instructions/buildInstructionOverrides";
import type { Translate } from "../instructions/localizeInstruction";
import { describeError, errorText } from "../ipc/errorText";
import { invokeWithRetry } from "../ipc/invokeWithRetry";
import { useToast } from "../toasts/ToastProvider";
import { bulkExportBatches, type BulkBatch } from "./bulkExportBatches";
import type { ForeignLockOf } from "./foreignLock";
import { decodeSelectionKey, type DashboardTab } from "./selectionKeys";

export interface BulkExport extends ExportJobView {
  runBulkExport: (format: ExportFormat) => Promise<void>;
}

interface BulkExportInput {
  tab: DashboardTab;
  selectedKeys: ReadonlySet<string>;
  lockOf: ForeignLockOf;
}

export function useBulkExport({ tab, selectedKeys, lockOf }: BulkExportInput): BulkExport {
  const { t } = useTranslation();
  const { showToast } = useToast();
  const { follow, ...job } = useExportJob();

  // One request of the export; its progress fills its share of the overlay.
  const exportBatch = async (batch: BulkBatch, format: ExportFormat, outputDir: string, brandingPreset: unknown) => {
    const stepsArgs: CommandArgs<"get_steps_for_project_ids"> = { projectIds: batch.projectIds };
    if (batch.libraryIdsByProject) stepsArgs.libraryIdsByProject = batch.libraryIdsByProject;
    const stepsById = await invokeWithRetry(() => invoke("get_steps_for_project_ids", stepsArgs));
    const instructionOverridesByProject: Record<string, Record<string, string>> = {};
    for (const id of batch.projectIds) {
      const steps = stepsById?.[id];
      instructionOverridesByProject[id] = buildInstructionOverrides(Array.isArray(steps) ? steps : [], t as Translate);
    }
    const req: Record<string, unknown> = {
      projectIds: batch.projectIds,
      format,
      outputDir,
      instructionOverridesByProject,
      exportLocale: resolvedLanguage(),
      brandingPreset,
    };
    if (batch.libraryIdsByProject) req.libraryIdsByProject = batch.libraryIdsByProject;
    await invokeWithRetry(() => invoke("bulk_export_projects", { req }));
  };

  const runBulkExport = async (format: ExportFormat) => {
    const brandingPreset = job.presets.chosenPreset();
    if (selectedKeys.size === 0) {
      job.closeDialog();
      return;
    }
    const entries = [...selectedKeys].map((key) => decodeSelectionKey(tab, key));
    const locked = entries.filter((entry) => lockOf(entry.projectId) !== null).length;
    if (locked > 0) {
      showToast(t("settings.collaboration.bulkActionLockedError", { count: locked }), "warning");
      return;
    }
    job.closeDialog();
    let outputDir: string | null;
    try {
      outputDir = await pickFolderDialog({ title: t("dashboard.selectExportFolder") });
    } catch (error) {
      console.error("Bulk export folder picker failed:", error);
      return;
    }
    if (outputDir === null || outputDir === undefined) return;

    const batches = bulkExportBatches(entries);
    let done = 0;
    let shown = 0;
    // The overlay only rises, over all requests together.
    const progressOf = (payload: unknown) => {
      shown = Math.max(shown, heldBelowOne((done + heldBelowOne(payload)) / batches.length));
      return shown;
    };
    const exportAll = async () => {
      for (const batch of batches) {
        await exportBatch(batch, format, outputDir, brandingPreset);
        done += 1;
      }
    };
    try {
      await follow("bulk_export_progress", progressOf, exportAll, outputDir);
    } catch (error) {
      console.error("Bulk export failed:", error);
      showToast(t("dashboard.bulkExportFailed", { message: describeError(errorText(error), t) }), "error");
    }
  };

  return { ...job, runBulkExport };
}
