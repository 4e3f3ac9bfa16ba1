import { useTranslation } from "react-i18next";
import { invoke } from "../bridge/bridge";
import { FolderIcon } from "../icons/icons";
import { invokeWithRetry } from "../ipc/invokeWithRetry";
import { EntryTitle, MarkReadSurface } from "./EntryFrame";
import { fileNameOf } from "../notifications/fileNameOf";
import type { IdleBackupNotification } from "../notifications/notificationTypes";

export function IdleBackupEntry({ entry, onRead }: { entry: IdleBackupNotification; onRead: () => void }) {
  const { t } = useTranslation();
  const openFolder = () => {
    onRead();
    // A folder that is gone shows nothing.
    invokeWithRetry(() => invoke("open_folder", { path: entry.zipPath })).catch(() => {});
  };
  return (
    <>
      <MarkReadSurface onActivate={onRead}>
        <EntryTitle text={t("notifications.idleBackupTitle")} unread={!entry.read} />
        <p title={entry.zipPath} className="truncate text-sm text-neutral-600 dark:text-neutral-300">
          {t("notifications.idleBackupBody", { fileName: fileNameOf(entry.zipPath) })}
        </p>
      </MarkReadSurface>
      <button
        type="button"
        onClick={openFolder}
        className="mt-2 inline-flex items-center gap-1.5 rounded-lg border border-neutral-200 px-2.5 py-1 text-xs font-medium text-neutral-700 hover:bg-neutral-100 dark:border-neutral-700 dark:text-neutral-200 dark:hover:bg-neutral-800"
      >
        <FolderIcon width={14} height={14} />
        {t("common.openFolder")}
      </button>
    </>
  );
}
