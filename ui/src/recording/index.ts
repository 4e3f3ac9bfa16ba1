export { recordingStore, type RecordingState } from "./recordingStore";
export { useRecording } from "./useRecording";
export { useRecordingActions, type RecordingActions } from "./useRecordingActions";
export { toggleRecording } from "./toggleRecording";
export { startRecording, stopRecording, togglePause, captureManualStep } from "./recordingActions";
export { MainWindowRecording } from "./MainWindowRecording";
export type { RecordingStatus } from "./recordingStatus";
