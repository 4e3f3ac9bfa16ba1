// The state of Settings → Backup, owned by the settings screen: the copy of
// the backup preferences, the busy flag, the two overlays, the error line and
// the dialogs of the packs; and every job the tab starts.
import { createContext, useContext, useEffect, useRef, useState } from "react";
import { invoke, listen, listenWhileMounted } from "../../bridge/bridge";
import { openFileDialog, pickFolderDialog, saveFileDialog } from "../../bridge/shellOps";
import { heldBelowOne } from "../../export/overlayState";
import { pathIn, rememberSaveFolder, suggestedSavePath } from "../../export/saveFolders";
import { errorText } from "../../ipc/errorText";
import { invokeOnce, invokeWithRetry } from "../../ipc/invokeWithRetry";
import { backupTabPrefsFrom, DEFAULT_BACKUP_TAB_PREFS, hasFolder, type BackupTabPrefs } from "./backupPrefs";

export type ImportKind = "restore_full" | "add_guides" | "apply_presets";

type Translate = (key: string, values?: Record<string, unknown>) => string;

export interface BackupTab {
  prefs: BackupTabPrefs;
  busy: boolean;
  exportProgress: number | null;
  lastExportPath: string | null;
  importProgress: number | null;
  importKind: ImportKind | null;
  backupError: string | null;
  overlayShown: boolean;
  // The archive the import dialog reads; null while it is closed.
  importPath: string | null;
  guidePickerOpen: boolean;
  // Advanced by the once-a-second poll, so the estimate moves with the clock.
  tick: number;
  applyPrefs: (raw: unknown) => void;
  chooseFolder: () => Promise<void>;
  toggleAutoBackup: () => Promise<void>;
  exportBackup: (t: Translate) => Promise<void>;
  chooseArchive: (t: Translate) => Promise<void>;
  closeImportDialog: () => void;
  restore: (path: string) => Promise<void>;
  addGuides: (path: string, ids: string[]) => Promise<void>;
  applyPresets: (path: string) => Promise<void>;
  openGuidePicker: () => void;
  closeGuidePicker: () => void;
  exportGuidePack: (ids: string[], t: Translate) => Promise<void>;
  exportPresetPack: (t: Translate) => Promise<void>;
  closeExportOverlay: () => void;
  closeImportOverlay: () => void;
}

export const BackupTabContext = createContext<BackupTab | null>(null);

export function useBackupTabState(): BackupTab {
  const value = useContext(BackupTabContext);
  if (!value) throw new Error("useBackupTabState must be used within SettingsScreen");
  return value;
}

const zipFilter = (t: Translate) => [{ name: t("settings.backup.zipFilter"), extensions: ["zip"] }];

export function useBackupTab(activeTab: string): BackupTab {
  const [prefs, setPrefs] = useState<BackupTabPrefs>(DEFAULT_BACKUP_TAB_PREFS);
  const [busy, setBusy] = useState(false);
  const [exportProgress, setExportProgress] = useState<number | null>(null);
  const [lastExportPath, setLastExportPath] = useState<string | null>(null);
  const [importProgress, setImportProgress] = useState<number | null>(null);
  const [importKind, setImportKind] = useState<ImportKind | null>(null);
  const [backupError, setBackupError] = useState<string | null>(null);
  const [importPath, setImportPath] = useState<string | null>(null);
  const [guidePickerOpen, setGuidePickerOpen] = useState(false);
  const [tick, setTick] = useState(0);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const overlayShown = exportProgress !== null || importProgress !== null;
  const fail = (error: unknown) => {
    if (mounted.current) setBackupError(errorText(error));
  };

  // The last success moves on with every automatic backup.
  useEffect(
    () =>
      listenWhileMounted("idle_backup_complete", (payload) => {
        const last = (payload as { lastSuccessUnixSecs?: unknown } | null)?.lastSuccessUnixSecs;
        if (typeof last === "number" && Number.isFinite(last)) setPrefs((old) => ({ ...old, lastSuccessUnixSecs: last }));
      }),
    [],
  );

  // The poll that keeps the estimate current while the tab shows it.
  const polling = prefs.autoBackupEnabled && activeTab === "backup" && hasFolder(prefs) && !overlayShown;
  useEffect(() => {
    if (!polling) return;
    const timer = setInterval(() => {
      setTick((n) => n + 1);
      invoke("get_main_window_unfocused_since_unix").then(
        (since) => {
          if (!mounted.current) return;
          setPrefs((old) => ({ ...old, mainUnfocusedSinceUnix: typeof since === "number" && Number.isFinite(since) ? since : null }));
        },
        () => {},
      );
    }, 1000);
    return () => clearInterval(timer);
  }, [polling]);

  const chooseFolder = async () => {
    setBackupError(null);
    try {
      const chosen = await pickFolderDialog({});
      if (chosen === null) return;
      setPrefs((old) => ({ ...old, saveFolderPath: chosen }));
      await invokeWithRetry(() => invoke("set_setting", { key: "backup_save_folder_path", value: chosen }));
    } catch (error) {
      fail(error);
    }
  };

  const toggleAutoBackup = async () => {
    setBackupError(null);
    const previous = prefs.autoBackupEnabled;
    const next = !previous;
    setPrefs((old) => ({ ...old, autoBackupEnabled: next }));
    try {
      await invokeWithRetry(() => invoke("set_setting", { key: "backup_auto_enabled", value: next ? "true" : "false" }));
    } catch (error) {
      if (mounted.current) setPrefs((old) => ({ ...old, autoBackupEnabled: previous }));
      fail(error);
    }
  };

  // Shows the export overlay from 0 and feeds it from the backup progress
  // event until `command` has answered; then it completes with `path`.
  const runExport = async (path: string, command: () => Promise<unknown>, afterSuccess?: () => Promise<void>) => {
    setBusy(true);
    setExportProgress(0);
    setLastExportPath(null);
    let stop: (() => void) | null = null;
    try {
      stop = await listen("backup_export_progress", (p) => setExportProgress(heldBelowOne(p)));
      await command();
      await afterSuccess?.();
      setLastExportPath(path);
      setExportProgress(1);
    } catch (error) {
      setExportProgress(null);
      setLastExportPath(null);
      fail(error);
    } finally {
      stop?.();
      setBusy(false);
    }
  };

  const exportBackup = async (t: Translate) => {
    setBackupError(null);
    let path: string | null;
    try {
      const suggested = await invokeWithRetry(() => invoke("get_default_backup_zip_filename"));
      // In the chosen backup folder, where the automatic backups go too.
      const defaultPath = hasFolder(prefs) ? pathIn(prefs.saveFolderPath, suggested) : suggested;
      path = await saveFileDialog({ title: t("settings.backup.exportDialogTitle"), defaultPath, filters: zipFilter(t) });
    } catch (error) {
      fail(error);
      return;
    }
    if (path === null) return;
    const destination = path;
    await runExport(
      destination,
      // Sent once: a second call after a lost answer could write a second backup.
      () => invokeOnce(() => invoke("export_tesmora_backup", { destinationPath: destination })),
      async () => {
        try {
          const raw = await invokeWithRetry(() => invoke("get_backup_prefs"));
          if (mounted.current) setPrefs(backupTabPrefsFrom(raw));
        } catch {
          // The overlay still completes; the times move on at the next visit.
        }
      },
    );
  };

  const chooseArchive = async (t: Translate) => {
    setBackupError(null);
    try {
      const chosen = await openFileDialog({ filters: zipFilter(t) });
      if (chosen !== null) setImportPath(chosen);
    } catch (error) {
      fail(error);
    }
  };

  const runArchiveImport = async (kind: ImportKind, command: () => Promise<unknown>, keepBusyOnSuccess: boolean) => {
    setBusy(true);
    setBackupError(null);
    setImportKind(kind);
    setImportProgress(0);
    let stop: (() => void) | null = null;
    let succeeded = false;
    try {
      stop = await listen("backup_import_progress", (p) => setImportProgress(heldBelowOne(p)));
      await command();
      succeeded = true;
      setImportProgress(1);
    } catch (error) {
      setImportProgress(null);
      setImportKind(null);
      fail(error);
    } finally {
      stop?.();
      if (!(succeeded && keepBusyOnSuccess)) setBusy(false);
    }
  };

  // Merges and the restore change the library: each is sent once, and a lost
  // answer ends the job with its error instead of running it again.
  const restore = async (path: string) => {
    setImportPath(null);
    await runArchiveImport("restore_full", () => invokeOnce(() => invoke("import_tesmora_backup", { sourceZipPath: path })), true);
  };

  const addGuides = async (path: string, ids: string[]) => {
    if (ids.length === 0) return;
    setImportPath(null);
    await runArchiveImport(
      "add_guides",
      () => invokeOnce(() => invoke("import_tesmora_guides_merge", { sourceZipPath: path, projectIds: ids })),
      false,
    );
  };

  const applyPresets = async (path: string) => {
    setImportPath(null);
    await runArchiveImport("apply_presets", () => invokeOnce(() => invoke("import_tesmora_presets_merge", { sourceZipPath: path })), false);
  };

  const exportGuidePack = async (ids: string[], t: Translate) => {
    setGuidePickerOpen(false);
    if (ids.length === 0) return;
    setBackupError(null);
    let path: string | null;
    try {
      path = await saveFileDialog({
        title: t("settings.backup.guidePack.exportDialogTitle"),
        defaultPath: suggestedSavePath("guide_pack", t("settings.backup.guidePack.defaultFilename", { count: ids.length })),
        filters: zipFilter(t),
      });
      if (path !== null) rememberSaveFolder("guide_pack", path);
    } catch (error) {
      fail(error);
      return;
    }
    if (path === null) return;
    const destination = path;
    await runExport(destination, () => invokeOnce(() => invoke("export_tesmora_guide_pack", { destinationPath: destination, projectIds: ids })));
  };

  const exportPresetPack = async (t: Translate) => {
    setBackupError(null);
    let path: string | null;
    try {
      path = await saveFileDialog({
        title: t("settings.backup.presetPack.exportDialogTitle"),
        defaultPath: suggestedSavePath("preset_pack", t("settings.backup.presetPack.defaultFilename")),
        filters: zipFilter(t),
      });
      if (path !== null) rememberSaveFolder("preset_pack", path);
    } catch (error) {
      fail(error);
      return;
    }
    if (path === null) return;
    const destination = path;
    await runExport(destination, () => invokeOnce(() => invoke("export_tesmora_preset_pack", { destinationPath: destination })));
  };

  return {
    prefs,
    busy,
    exportProgress,
    lastExportPath,
    importProgress,
    importKind,
    backupError,
    overlayShown,
    importPath,
    guidePickerOpen,
    tick,
    applyPrefs: (raw) => setPrefs(backupTabPrefsFrom(raw)),
    chooseFolder,
    toggleAutoBackup,
    exportBackup,
    chooseArchive,
    closeImportDialog: () => setImportPath(null),
    restore,
    addGuides,
    applyPresets,
    openGuidePicker: () => {
      setBackupError(null);
      setGuidePickerOpen(true);
    },
    closeGuidePicker: () => setGuidePickerOpen(false),
    exportGuidePack,
    exportPresetPack,
    closeExportOverlay: () => {
      setExportProgress(null);
      setLastExportPath(null);
    },
    closeImportOverlay: () => {
      setImportProgress(null);
      setImportKind(null);
    },
  };
}
