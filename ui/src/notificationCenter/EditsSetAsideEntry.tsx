import { useState } from "react";
import { useTranslation } from "react-i18next";
import { invoke } from "../bridge/bridge";
import { errorText } from "../ipc/errorText";
import { announceLocalGuidesChanged } from "../ipc/localGuidesChanged";
import { useToast } from "../toasts/ToastProvider";
import { EntryTitle, MarkReadSurface } from "./EntryFrame";
import type { EditsSetAsideNotification } from "../notifications/notificationTypes";

// The kept edits come back as a guide of My Guides; the entry then goes.
// Edits kept in the team folder (a guide of their own there) have nothing
// to restore here: the entry only tells.
export function EditsSetAsideEntry({
  entry,
  onRead,
  onRestored,
}: {
  entry: EditsSetAsideNotification;
  onRead: () => void;
  onRestored: () => void;
}) {
  const { t } = useTranslation();
  const { showToast } = useToast();
  const [busy, setBusy] = useState(false);
  const restore = async () => {
    onRead();
    setBusy(true);
    try {
      const guide = await invoke("restore_set_aside_edits", {
        libraryId: entry.libraryId,
        projectId: entry.projectId,
      });
      const title = typeof guide?.title === "string" ? guide.title : entry.projectTitle;
      showToast(t("notifications.editsRestored", { title }), "success");
      announceLocalGuidesChanged();
      onRestored();
    } catch (error) {
      showToast(errorText(error), "error");
      setBusy(false);
    }
  };
  return (
    <>
      <MarkReadSurface onActivate={onRead}>
        <EntryTitle
          text={t(entry.restorable === false ? "notifications.versionsKeptTitle" : "notifications.editsSetAsideTitle", { title: entry.projectTitle })}
          unread={!entry.read}
        />
        <p className="break-words text-sm text-neutral-600 dark:text-neutral-300">{entry.message}</p>
      </MarkReadSurface>
      {entry.restorable !== false && (
      <button
        type="button"
        onClick={() => void restore()}
        disabled={busy}
        className="mt-2 inline-flex items-center gap-1.5 rounded-lg border border-neutral-200 px-2.5 py-1 text-xs font-medium text-neutral-700 hover:bg-neutral-100 disabled:opacity-50 dark:border-neutral-700 dark:text-neutral-200 dark:hover:bg-neutral-800"
      >
        {t("notifications.editsRestore")}
      </button>
      )}
    </>
  );
}
