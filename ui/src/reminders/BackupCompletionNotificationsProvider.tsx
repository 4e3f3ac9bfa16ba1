import { createContext, useContext, type ReactNode } from "react";
import { BACKUP_NOTICES_SETTING, parseBackupNoticesEnabled } from "./reminderSettings";
import { useStoredSettings } from "./useStoredSettings";

export interface BackupCompletionNotifications {
  hydrated: boolean;
  backupCompletionNotificationsEnabled: boolean;
  setBackupCompletionNotificationsEnabled: (enabled: boolean) => Promise<void>;
}

const BackupCompletionNotificationsContext = createContext<BackupCompletionNotifications | null>(null);

const parse = ([stored]: (string | null | undefined)[]) => parseBackupNoticesEnabled(stored);

export function BackupCompletionNotificationsProvider({ children }: { children: ReactNode }) {
  const { values: enabled, hydrated, change } = useStoredSettings([BACKUP_NOTICES_SETTING], parse);
  const value: BackupCompletionNotifications = {
    hydrated,
    backupCompletionNotificationsEnabled: enabled,
    setBackupCompletionNotificationsEnabled: (next) => change(next, BACKUP_NOTICES_SETTING, next ? "true" : "false"),
  };
  return <BackupCompletionNotificationsContext.Provider value={value}>{children}</BackupCompletionNotificationsContext.Provider>;
}

export function useBackupCompletionNotifications(): BackupCompletionNotifications {
  const value = useContext(BackupCompletionNotificationsContext);
  if (!value) throw new Error("useBackupCompletionNotifications must be used within BackupCompletionNotificationsProvider");
  return value;
}
