import type { ReactNode } from "react";
import { CollaborationProvider } from "../collaboration/CollaborationProvider";
import { AppNotificationsProvider } from "../notifications/AppNotificationsProvider";
import { BackupCompletionNotificationsProvider } from "../reminders/BackupCompletionNotificationsProvider";
import { GuideStaleReminderProvider } from "../reminders/GuideStaleReminderProvider";
import { UpdateProvider } from "../update/UpdateProvider";

// The providers of the main window's shared state inside the toasts and the
// machine id, outside in.
export function MainWindowProviders({ children }: { children: ReactNode }) {
  return (
    <AppNotificationsProvider>
      <CollaborationProvider>
        <GuideStaleReminderProvider>
          <BackupCompletionNotificationsProvider>
            <UpdateProvider>{children}</UpdateProvider>
          </BackupCompletionNotificationsProvider>
        </GuideStaleReminderProvider>
      </CollaborationProvider>
    </AppNotificationsProvider>
  );
}
