// Gives the main window one team-library store (collaborationStore.ts),
// started while the provider is mounted, and the hooks that read it.
import { createContext, useContext, useEffect, useRef, useState, type ReactNode } from "react";
import { useStore, type StoreApi } from "zustand";
import { useAppNotifications } from "../notifications/AppNotificationsProvider";
import { useToast } from "../toasts/ToastProvider";
import { createCollaborationStore, type CollaborationOutlets, type CollaborationStore } from "./collaborationStore";

export type { Collaboration, GuideAvailability, LockAnswer, TeamFolderStatus, TeamLibrary } from "./collaborationStore";

const CollaborationContext = createContext<StoreApi<CollaborationStore> | null>(null);

export function CollaborationProvider({ children }: { children: ReactNode }) {
  const { appendCollaborationUpdate, appendEditsSetAside } = useAppNotifications();
  const { showToast } = useToast();
  const outlets = useRef<CollaborationOutlets>({ appendCollaborationUpdate, appendEditsSetAside, showToast });
  outlets.current = { appendCollaborationUpdate, appendEditsSetAside, showToast };
  const [store] = useState(() => createCollaborationStore(() => outlets.current));
  useEffect(() => store.getState().start(), [store]);
  return <CollaborationContext.Provider value={store}>{children}</CollaborationContext.Provider>;
}

function useCollaborationStoreApi(): StoreApi<CollaborationStore> {
  const store = useContext(CollaborationContext);
  if (!store) throw new Error("useCollaboration must be used within a CollaborationProvider");
  return store;
}

// The part of the team-library state that `select` picks; the caller
// redraws only when that part changes.
export function useCollaborationSelect<T>(select: (state: CollaborationStore) => T): T {
  return useStore(useCollaborationStoreApi(), select);
}

// All of it, for the screens that show most of it.
export function useCollaboration(): CollaborationStore {
  return useStore(useCollaborationStoreApi());
}
