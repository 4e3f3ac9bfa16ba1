import { CloseWhileRecordingConfirm } from "./CloseWhileRecordingConfirm";
import { useRecording } from "./useRecording";

// The main window's hold on the recording for as long as its frame is up:
// the store follows the core, and a close during a recording is asked about.
export function MainWindowRecording() {
  useRecording();
  return <CloseWhileRecordingConfirm />;
}
