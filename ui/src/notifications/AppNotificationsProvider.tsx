import { createContext, useContext, useState, type ReactNode } from "react";
import { useStore, type StoreApi } from "zustand";
import { createNotificationStore, type NotificationState } from "./notificationStore";

const NotificationsContext = createContext<StoreApi<NotificationState> | null>(null);

export function AppNotificationsProvider({ children }: { children: ReactNode }) {
  const [store] = useState(createNotificationStore);
  return <NotificationsContext.Provider value={store}>{children}</NotificationsContext.Provider>;
}

export function useAppNotifications(): NotificationState {
  const store = useContext(NotificationsContext);
  if (!store) throw new Error("useAppNotifications must be used within AppNotificationsProvider");
  return useStore(store);
}
