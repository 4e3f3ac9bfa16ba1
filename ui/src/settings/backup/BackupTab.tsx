import { useTranslation } from "react-i18next";
import { ExportProgressOverlay } from "../../export/ExportProgressOverlay";
import { describeError } from "../../ipc/errorText";
import { SettingRow } from "../SettingRow";
import { Switch } from "../Switch";
import { ArchiveImportDialog } from "./ArchiveImportDialog";
import { estimateNextIdleBackup, formatBackupTime, hasFolder } from "./backupPrefs";
import { GuidePackPicker } from "./GuidePackPicker";
import { InfoTip } from "../../shared/InfoTip";
import { useBackupTabState, type ImportKind } from "./useBackupTab";

const hintClass = "text-sm text-neutral-500 dark:text-neutral-400";
const buttonClass =
  "rounded-lg border border-neutral-200 px-3 py-2 text-sm font-medium hover:bg-neutral-100 disabled:cursor-not-allowed disabled:opacity-50 dark:border-neutral-700 dark:hover:bg-neutral-800";

const importTexts: Record<ImportKind, { running: string; complete: string; subtext: string }> = {
  restore_full: {
    running: "settings.backup.importOverlayCreating",
    complete: "settings.backup.importOverlayComplete",
    subtext: "settings.backup.importOverlayRestarting",
  },
  add_guides: {
    running: "settings.backup.import.guidesProgressCreating",
    complete: "settings.backup.import.guidesProgressComplete",
    subtext: "settings.backup.import.guidesProgressDoneSubtext",
  },
  apply_presets: {
    running: "settings.backup.import.presetsProgressCreating",
    complete: "settings.backup.import.presetsProgressComplete",
    subtext: "settings.backup.import.presetsProgressDoneSubtext",
  },
};

function EstimateLine() {
  const { t, i18n } = useTranslation();
  const { prefs } = useBackupTabState();
  if (!prefs.autoBackupEnabled || !hasFolder(prefs)) return null;
  const nowSec = Math.floor(Date.now() / 1000);
  const estimate = estimateNextIdleBackup({
    nowSec,
    lastSuccessUnix: prefs.lastSuccessUnixSecs,
    gapSecs: prefs.gapSecs,
    backgroundSecs: prefs.backgroundSecs,
    mainUnfocusedSinceUnix: prefs.mainUnfocusedSinceUnix,
  });
  const text =
    Number.isFinite(estimate) && estimate <= nowSec
      ? t("settings.backup.nextAutoDueSoon")
      : t("settings.backup.nextAutoAt", { time: Number.isFinite(estimate) ? formatBackupTime(estimate, i18n.language) : "—" });
  return (
    <p data-testid="next-auto-backup" className="mt-1 text-sm whitespace-pre-line text-neutral-600 dark:text-neutral-300">
      {text}
    </p>
  );
}

// Settings → Backup: the backup folder, automatic backups, the last success,
// backups by hand, the import of an archive, and the sharing packs.
export function BackupTab() {
  const { t, i18n } = useTranslation();
  const tab = useBackupTabState();
  const { prefs } = tab;
  const locked = tab.busy || tab.overlayShown;
  const last = prefs.lastSuccessUnixSecs;
  const importText = tab.importKind ? importTexts[tab.importKind] : null;

  return (
    <div className="space-y-6">
      {tab.backupError !== null && (
        <p role="alert" className="text-sm whitespace-pre-line text-danger">
          {describeError(tab.backupError, t)}
        </p>
      )}
      <div className="rounded-xl border border-neutral-100 px-5 dark:border-neutral-800">
        <div className="border-b border-neutral-100 py-4 dark:border-neutral-800">
          <div className="flex items-center gap-2">
            <p className="font-medium">{t("settings.backup.saveLocation")}</p>
            <InfoTip
              label={t("settings.backup.saveLocationHelpAria")}
              title={t("settings.backup.saveLocationHelpTitle")}
              text={t("settings.backup.saveLocationHint")}
            />
          </div>
          <div className="mt-2 flex items-center gap-3">
            <p data-testid="backup-folder" title={prefs.saveFolderPath} className="min-w-0 flex-1 truncate text-sm text-neutral-600 dark:text-neutral-300">
              {prefs.saveFolderPath === "" ? "—" : prefs.saveFolderPath}
            </p>
            <button type="button" className={buttonClass} disabled={locked} onClick={() => void tab.chooseFolder()}>
              {t("settings.backup.chooseFolder")}
            </button>
          </div>
        </div>
        <SettingRow
          labelId="settings-auto-backup"
          label={t("settings.backup.autoIdleLabel")}
          hint={
            <>
              <p className={hintClass}>{t("settings.backup.autoIdleHint")}</p>
              <EstimateLine />
            </>
          }
        >
          <Switch
            checked={prefs.autoBackupEnabled}
            onToggle={() => void tab.toggleAutoBackup()}
            disabled={locked || !hasFolder(prefs)}
            title={hasFolder(prefs) ? undefined : t("settings.backup.needFolderTitle")}
            labelledBy="settings-auto-backup"
          />
        </SettingRow>
        <SettingRow label={t("settings.backup.lastSuccess")}>
          <p data-testid="last-backup" className="text-sm text-neutral-600 dark:text-neutral-300">
            {last !== null && last > 0 ? formatBackupTime(last, i18n.language) : t("settings.backup.lastNever")}
          </p>
        </SettingRow>
        <div className="flex gap-3 py-4">
          <button type="button" className={buttonClass} disabled={locked} onClick={() => void tab.exportBackup(t)}>
            {t("settings.backup.exportButton")}
          </button>
          <button type="button" className={buttonClass} disabled={locked} onClick={() => void tab.chooseArchive(t)}>
            {t("settings.backup.importButton")}
          </button>
        </div>
      </div>

      <section aria-labelledby="sharing-packs-title" className="rounded-xl border border-neutral-100 p-5 dark:border-neutral-800">
        <h3 id="sharing-packs-title" className="font-semibold">
          {t("settings.backup.sharing.title")}
        </h3>
        <p className={`mt-1 ${hintClass}`}>{t("settings.backup.sharing.subtitle")}</p>
        <div className="mt-4 flex gap-3">
          <button type="button" className={buttonClass} disabled={locked} onClick={tab.openGuidePicker}>
            {t("settings.backup.sharing.guidePackButton")}
          </button>
          <button type="button" className={buttonClass} disabled={locked} onClick={() => void tab.exportPresetPack(t)}>
            {t("settings.backup.sharing.presetPackButton")}
          </button>
        </div>
      </section>

      <GuidePackPicker open={tab.guidePickerOpen} onClose={tab.closeGuidePicker} onConfirm={(ids) => void tab.exportGuidePack(ids, t)} />
      <ArchiveImportDialog
        path={tab.importPath}
        onClose={tab.closeImportDialog}
        onRestore={(path) => void tab.restore(path)}
        onAddGuides={(path, ids) => void tab.addGuides(path, ids)}
        onApplyPresets={(path) => void tab.applyPresets(path)}
      />
      <ExportProgressOverlay
        exportProgress={tab.exportProgress}
        lastExportPath={tab.lastExportPath}
        onClose={tab.closeExportOverlay}
        titleExporting={t("settings.backup.exportOverlayCreating")}
        titleComplete={t("settings.backup.exportOverlayComplete")}
        subtextComplete={t("settings.backup.exportOverlayReady")}
      />
      {importText && (
        <ExportProgressOverlay
          exportProgress={tab.importProgress}
          lastExportPath={null}
          onClose={tab.closeImportOverlay}
          suppressDismissAfterComplete={tab.importKind === "restore_full"}
          waitHintComplete={tab.importKind === "restore_full" ? t("settings.backup.importOverlayWaitAutoRestart") : undefined}
          titleExporting={t(importText.running)}
          titleComplete={t(importText.complete)}
          subtextInProgress={t("exportProgress.optimizing")}
          subtextFinishing={t("exportProgress.finalizing")}
          subtextComplete={t(importText.subtext)}
        />
      )}
    </div>
  );
}
