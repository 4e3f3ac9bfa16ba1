// The recording toggle of the main window: starts a recording into the open
// guide, or stops the running one.
import { mainViewStore } from "../shared/mainViewStore";
import { raiseRecorderWindow } from "./recorderWindows";
import { runExclusive, startRecordingNow, stopRecordingNow } from "./recordingActions";
import { recordingStore } from "./recordingStore";

export async function toggleRecording(insertAtIndex?: number | null): Promise<void> {
  const guide = mainViewStore.getState().openGuide;
  if (!guide) {
    console.warn("MainEditor: No project selected for recording!");
    return;
  }
  // One toggle at a time, shared with the other recording actions.
  await runExclusive(async () => {
    if (recordingStore.getState().isRecording) {
      // The core shows the main window and closes the recorder itself.
      await stopRecordingNow();
      return;
    }
    await startRecordingNow(guide.id, insertAtIndex, guide.libraryId);
    // Looked for even after a failed start: the core may have opened it.
    try {
      await raiseRecorderWindow();
    } catch (error) {
      console.error("MainEditor: Could not bring up the recorder window:", error);
    }
  });
}
