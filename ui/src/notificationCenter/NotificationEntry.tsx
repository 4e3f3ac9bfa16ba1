import { CollaborationEntry } from "./CollaborationEntry";
import { EditsSetAsideEntry } from "./EditsSetAsideEntry";
import { EntryFrame } from "./EntryFrame";
import { GuideStaleEntry } from "./GuideStaleEntry";
import { IdleBackupEntry } from "./IdleBackupEntry";
import type { AppNotification } from "../notifications/notificationTypes";
import { UpdateEntry } from "./UpdateEntry";

export interface EntryActions {
  markRead: (id: string) => void;
  removeNotification: (id: string) => void;
  isExpanded: (id: string) => boolean;
  toggleExpanded: (id: string) => void;
}

function EntryBody({ entry, actions }: { entry: AppNotification; actions: EntryActions }) {
  const onRead = () => actions.markRead(entry.id);
  switch (entry.kind) {
    case "idle_backup":
      return <IdleBackupEntry entry={entry} onRead={onRead} />;
    case "collaboration_update":
      return <CollaborationEntry entry={entry} onRead={onRead} />;
    case "edits_set_aside":
      return <EditsSetAsideEntry entry={entry} onRead={onRead} onRestored={() => actions.removeNotification(entry.id)} />;
    case "update_available":
      return <UpdateEntry entry={entry} onRead={onRead} />;
    case "guide_stale_review":
      return (
        <GuideStaleEntry
          entry={entry}
          expanded={actions.isExpanded(entry.id)}
          onToggle={() => {
            onRead();
            actions.toggleExpanded(entry.id);
          }}
        />
      );
  }
}

export function NotificationEntry({ entry, actions }: { entry: AppNotification; actions: EntryActions }) {
  return (
    <EntryFrame entry={entry} onRemove={() => actions.removeNotification(entry.id)}>
      <EntryBody entry={entry} actions={actions} />
    </EntryFrame>
  );
}
