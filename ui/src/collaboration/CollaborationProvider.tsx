// The page's holder of the team-library settings: the registered libraries,
// the display name teammates see and the three notification flags. It calls
// the core directly (not through the retry wrapper).
import { createContext, useCallback, useContext, useEffect, useRef, useState, type ReactNode } from "react";
import { invoke } from "../bridge/bridge";
import type { TeamLibrary } from "../dashboard/teamLibraries";

export interface Collaboration {
  libraries: TeamLibrary[];
  displayName: string;
  initialDisplayName: string;
  machineId: string;
  notifyShared: boolean;
  notifyUpdated: boolean;
  notifyDeleted: boolean;
  setNotifyShared: (value: boolean) => Promise<void>;
  setNotifyUpdated: (value: boolean) => Promise<void>;
  setNotifyDeleted: (value: boolean) => Promise<void>;
  refresh: () => Promise<void>;
}

interface CollaborationSettings {
  libraries?: unknown;
  display_name?: unknown;
  initial_display_name?: unknown;
  notify_shared?: unknown;
  notify_updated?: unknown;
  notify_deleted?: unknown;
  machine_id?: unknown;
}

const CollaborationContext = createContext<Collaboration | null>(null);

const textOr = (value: unknown, fallback: string) => (typeof value === "string" ? value : fallback);
const flagOr = (value: unknown, fallback: boolean) => (typeof value === "boolean" ? value : fallback);

type Flag = "notifyShared" | "notifyUpdated" | "notifyDeleted";

const FLAG_SETTINGS: Record<Flag, { key: string; failure: string }> = {
  notifyShared: { key: "collaboration_notify_shared", failure: "Failed to update notify shared setting:" },
  notifyUpdated: { key: "collaboration_notify_updated", failure: "Failed to update notify updated setting:" },
  notifyDeleted: { key: "collaboration_notify_deleted", failure: "Failed to update notify deleted setting:" },
};

export function CollaborationProvider({ children }: { children: ReactNode }) {
  const [libraries, setLibraries] = useState<TeamLibrary[]>([]);
  const [displayName, setDisplayName] = useState("");
  const [initialDisplayName, setInitialDisplayName] = useState("");
  const [machineId, setMachineId] = useState("");
  const [flags, setFlags] = useState<Record<Flag, boolean>>({ notifyShared: true, notifyUpdated: true, notifyDeleted: true });
  const mounted = useRef(true);

  const refresh = useCallback(async () => {
    try {
      const settings = await invoke<CollaborationSettings>("get_collaboration_settings");
      if (!mounted.current) return;
      if (settings === null || typeof settings !== "object" || Array.isArray(settings)) {
        console.error("Invalid collaboration settings response:", settings);
        return;
      }
      setLibraries(Array.isArray(settings.libraries) ? (settings.libraries as TeamLibrary[]) : []);
      setDisplayName(textOr(settings.display_name, ""));
      setInitialDisplayName(textOr(settings.initial_display_name, ""));
      setMachineId(textOr(settings.machine_id, ""));
      setFlags((old) => ({
        notifyShared: flagOr(settings.notify_shared, old.notifyShared),
        notifyUpdated: flagOr(settings.notify_updated, old.notifyUpdated),
        notifyDeleted: flagOr(settings.notify_deleted, old.notifyDeleted),
      }));
    } catch (error) {
      console.error("Failed to load collaboration settings:", error);
    }
  }, []);

  useEffect(() => {
    mounted.current = true;
    void refresh();
    return () => {
      mounted.current = false;
    };
  }, [refresh]);

  // Written first; the flag changes only once the write succeeded.
  const setFlag = (flag: Flag) => async (value: boolean) => {
    const { key, failure } = FLAG_SETTINGS[flag];
    try {
      await invoke("set_setting", { key, value: value ? "true" : "false" });
    } catch (error) {
      console.error(failure, error);
      throw error;
    }
    if (mounted.current) setFlags((old) => ({ ...old, [flag]: value }));
  };

  const value: Collaboration = {
    libraries,
    displayName,
    initialDisplayName,
    machineId,
    ...flags,
    setNotifyShared: setFlag("notifyShared"),
    setNotifyUpdated: setFlag("notifyUpdated"),
    setNotifyDeleted: setFlag("notifyDeleted"),
    refresh,
  };
  return <CollaborationContext.Provider value={value}>{children}</CollaborationContext.Provider>;
}

export function useCollaboration(): Collaboration {
  const value = useContext(CollaborationContext);
  if (!value) throw new Error("useCollaboration must be used within a CollaborationProvider");
  return value;
}
