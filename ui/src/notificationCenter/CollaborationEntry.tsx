import { useTranslation } from "react-i18next";
import { EntryTitle, MarkReadSurface } from "./EntryFrame";
import type { CollaborationNotification } from "../notifications/notificationTypes";

const keysByAction = {
  deleted: { title: "notificationTitleDeleted", text: "notificationDeleted", by: "deletedBy" },
  shared: { title: "notificationTitleShared", text: "notificationShared", by: "sharedBy" },
  updated: { title: "notificationTitle", text: "notificationUpdated", by: "updatedBy" },
} as const;

export function CollaborationEntry({ entry, onRead }: { entry: CollaborationNotification; onRead: () => void }) {
  const { t } = useTranslation();
  const keys = keysByAction[entry.action] ?? keysByAction.updated;
  return (
    <MarkReadSurface onActivate={onRead}>
      <EntryTitle text={t(`settings.collaboration.${keys.title}`)} unread={!entry.read} />
      <p className="text-sm text-neutral-600 dark:text-neutral-300">
        {t(`settings.collaboration.${keys.text}`, { title: entry.projectTitle, libraryName: entry.libraryName })}
      </p>
      {entry.authorName !== undefined && (
        <p className="text-xs text-neutral-500 dark:text-neutral-400">
          {t(`settings.collaboration.${keys.by}`, { name: entry.authorName })}
        </p>
      )}
    </MarkReadSurface>
  );
}
