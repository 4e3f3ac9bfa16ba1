import { useState } from "react";
import { MainWindowRecording } from "../recording/MainWindowRecording";
import { GuideStaleReminderRunner } from "../reminders/GuideStaleReminderRunner";
import { IdleBackupToast } from "../reminders/IdleBackupToast";
import { ContentArea } from "./ContentArea";
import { Header } from "./Header";
import { loadMainView } from "../shared/mainViewStore";
import { RecorderErrorStrip } from "./RecorderErrorStrip";
import { Sidebar } from "./Sidebar";
import { useAppVersion } from "../shared/useAppVersion";

// The frame of the main window: header, recorder-error strip, sidebar and
// content area. It fills the window and never scrolls itself.
export function MainEditor() {
  // Before the first draw, so the stored view shows at once.
  useState(loadMainView);
  const version = useAppVersion("Failed to fetch app version:");
  return (
    <div className="surface-transition flex h-screen flex-col overflow-hidden bg-white text-neutral-900 dark:bg-neutral-950 dark:text-neutral-200">
      <Header />
      <RecorderErrorStrip />
      <div className="flex min-h-0 flex-1">
        <Sidebar version={version} />
        <ContentArea />
      </div>
      <MainWindowRecording />
      <GuideStaleReminderRunner />
      <IdleBackupToast />
    </div>
  );
}
