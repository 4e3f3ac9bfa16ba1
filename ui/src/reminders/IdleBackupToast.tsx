import { useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { useTranslation } from "react-i18next";
import { invoke, listenWhileMounted } from "../bridge/bridge";
import { CheckIcon } from "../icons/guideIcons";
import { FolderIcon } from "../icons/icons";
import { invokeWithRetry } from "../ipc/invokeWithRetry";
import { useAppNotifications } from "../notifications/AppNotificationsProvider";
import { fileNameOf } from "../notifications/fileNameOf";
import { useBackupCompletionNotifications } from "./BackupCompletionNotificationsProvider";

export const IDLE_BACKUP_TOAST_MS = 6500;

function zipPathOf(payload: unknown): string | null {
  if (payload === null || typeof payload !== "object") return null;
  const path = (payload as { zip_path?: unknown }).zip_path;
  return typeof path === "string" && path !== "" ? path : null;
}

// The notice of a finished automatic backup: a notification and, for 6.5 s,
// this toast; a second backup within that time takes its place.
export function IdleBackupToast() {
  const { t } = useTranslation();
  const { backupCompletionNotificationsEnabled } = useBackupCompletionNotifications();
  const { appendIdleBackup } = useAppNotifications();
  const [shownPath, setShownPath] = useState<string | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const latest = useRef({ enabled: backupCompletionNotificationsEnabled, appendIdleBackup });
  latest.current = { enabled: backupCompletionNotificationsEnabled, appendIdleBackup };

  useEffect(() => {
    const stop = listenWhileMounted("idle_backup_complete", (payload) => {
      const path = zipPathOf(payload);
      if (path === null || !latest.current.enabled) return;
      latest.current.appendIdleBackup(path);
      setShownPath(path);
      if (timer.current) clearTimeout(timer.current);
      timer.current = setTimeout(() => setShownPath(null), IDLE_BACKUP_TOAST_MS);
    });
    return () => {
      stop();
      if (timer.current) clearTimeout(timer.current);
    };
  }, []);

  if (shownPath === null) return null;
  const close = () => {
    if (timer.current) clearTimeout(timer.current);
    setShownPath(null);
  };
  const openFolder = () => {
    invokeWithRetry(() => invoke("open_folder", { path: shownPath })).catch(() => {});
  };
  return createPortal(
    <div
      role="status"
      data-testid="idle-backup-toast"
      className="fixed right-6 bottom-6 z-50 w-[min(352px,calc(100vw-32px))] rounded-xl border border-neutral-100 bg-white p-4 text-sm text-neutral-900 shadow-lg dark:border-neutral-800 dark:bg-neutral-900 dark:text-neutral-200"
    >
      <div className="flex items-start gap-3">
        <CheckIcon width={20} height={20} className="mt-0.5 shrink-0 text-success" aria-hidden="true" />
        <div className="min-w-0 flex-1">
          <p className="font-semibold">{t("settings.backup.idleToastTitle")}</p>
          <p title={shownPath} className="truncate text-neutral-600 dark:text-neutral-300">
            {t("settings.backup.idleToastFile", { fileName: fileNameOf(shownPath) })}
          </p>
        </div>
      </div>
      <div className="mt-3 flex justify-end gap-2">
        <button
          type="button"
          onClick={openFolder}
          className="inline-flex items-center gap-1.5 rounded-lg border border-neutral-200 px-3 py-1.5 font-medium hover:bg-neutral-100 dark:border-neutral-700 dark:hover:bg-neutral-800"
        >
          <FolderIcon width={16} height={16} />
          {t("common.openFolder")}
        </button>
        <button type="button" onClick={close} className="rounded-lg bg-accent-600 px-3 py-1.5 font-medium text-white hover:bg-accent-500">
          {t("common.close")}
        </button>
      </div>
    </div>,
    document.body,
  );
}
