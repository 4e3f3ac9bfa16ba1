import type { ReactNode } from "react";
import { CollaborationProvider } from "../collaboration/CollaborationProvider";
import { AppNotificationsProvider } from "../notifications/AppNotificationsProvider";
import { BackupCompletionNotificationsProvider } from "../reminders/BackupCompletionNotificationsProvider";
import { GuideStaleReminderProvider } from "../reminders/GuideStaleReminderProvider";

// The providers of the main window's shared state inside the toasts and the
// machine id, outside in.
export function MainWindowProviders({ children }: { children: ReactNode }) {
  return (
    <AppNotificationsProvider>
      <CollaborationProvider>
        <GuideStaleReminderProvider>
          <BackupCompletionNotificationsProvider>{children}</BackupCompletionNotificationsProvider>
        </GuideStaleReminderProvider>
      </CollaborationProvider>
    </AppNotificationsProvider>
  );
}
