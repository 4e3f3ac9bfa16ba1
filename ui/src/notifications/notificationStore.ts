// The stored notification list of the main window: loaded once, saved after
// every change that alters it (a refused write only loses the change at the
// next start).
import { createStore } from "zustand/vanilla";
import { readLocal, writeLocal } from "../startup/localStore";
import * as rules from "./notificationList";
import { MAX_NOTIFICATIONS, NOTIFICATIONS_STORAGE_KEY, type AppNotification } from "./notificationTypes";

export interface NotificationState {
  items: AppNotification[];
  unreadCount: number;
  appendIdleBackup: (zipPath: string) => void;
  appendGuideStaleReview: (input: rules.GuideStaleInput) => void;
  appendUpdateAvailable: (version: string, details?: rules.UpdateDetails) => void;
  appendCollaborationUpdate: (input: rules.CollaborationInput) => void;
  appendEditsSetAside: (input: rules.EditsSetAsideInput) => void;
  markRead: (id: string) => void;
  markAllRead: () => void;
  removeNotification: (id: string) => void;
  clearAllNotifications: () => void;
}

const unread = (items: AppNotification[]) => items.filter((n) => !n.read).length;

export function createNotificationStore() {
  return createStore<NotificationState>()((set, get) => {
    const change = (next: (items: AppNotification[]) => AppNotification[]) => {
      const items = next(get().items);
      if (items === get().items) return;
      set({ items, unreadCount: unread(items) });
      writeLocal(NOTIFICATIONS_STORAGE_KEY, JSON.stringify(items.slice(0, MAX_NOTIFICATIONS)));
    };
    const items = rules.parseStoredNotifications(readLocal(NOTIFICATIONS_STORAGE_KEY));
    return {
      items,
      unreadCount: unread(items),
      appendIdleBackup: (zipPath) => change((l) => rules.appendIdleBackup(l, zipPath)),
      appendGuideStaleReview: (input) => change((l) => rules.appendGuideStaleReview(l, input)),
      appendUpdateAvailable: (version, details) => change((l) => rules.appendUpdateAvailable(l, version, details)),
      appendCollaborationUpdate: (input) => change((l) => rules.appendCollaborationUpdate(l, input)),
      appendEditsSetAside: (input) => change((l) => rules.appendEditsSetAside(l, input)),
      markRead: (id) => change((l) => rules.markRead(l, id)),
      markAllRead: () => change(rules.markAllRead),
      removeNotification: (id) => change((l) => rules.removeNotification(l, id)),
      clearAllNotifications: () => change(rules.clearAll),
    };
  });
}
