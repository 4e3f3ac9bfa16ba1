// The recording actions for screens that only act (the guide editor's
// record button); they follow the state through recordingStore.
import { captureManualStep, startRecording, stopRecording, togglePause } from "./recordingActions";
import { toggleRecording } from "./toggleRecording";

const actions = {
  onToggleRecording: toggleRecording,
  startRecording,
  stopRecording,
  togglePause,
  captureManualStep,
};

export type RecordingActions = typeof actions;

export function useRecordingActions(): RecordingActions {
  return actions;
}
