// A component's view of the recording: the window's store, brought into line
// with the core when the component mounts and kept there by the core's events,
// the time of the last capture this component heard of, and the actions.
import { useEffect, useState } from "react";
import { invoke, listenWhileMounted } from "../bridge/bridge";
import { invokeWithRetry } from "../ipc/invokeWithRetry";
import { captureManualStep, reportRecordingFailure, startRecording, stopRecording, togglePause } from "./recordingActions";
import { applyRecordingStatus } from "./recordingStatus";
import { recordingStore } from "./recordingStore";

function syncRecordingStatus(): void {
  // Not cancelled on unmount: a late answer still updates the store.
  invokeWithRetry(() => invoke("get_recording_status")).then(applyRecordingStatus, (error) =>
    reportRecordingFailure("Failed to sync recording state:", error),
  );
}

function logListenFailure(error: unknown): void {
  console.error("Failed to listen to recording events:", error);
}

export function useRecording() {
  const isRecording = recordingStore((s) => s.isRecording);
  const isPaused = recordingStore((s) => s.isPaused);
  const projectId = recordingStore((s) => s.projectId);
  const recorderActionError = recordingStore((s) => s.recorderActionError);
  const clearRecorderActionError = recordingStore((s) => s.clearRecorderActionError);
  const [lastCaptureTime, setLastCaptureTime] = useState(0);

  useEffect(() => {
    syncRecordingStatus();
    const stopCaptured = listenWhileMounted("step_captured", () => setLastCaptureTime(Date.now()), logListenFailure);
    const stopStatus = listenWhileMounted("recording_status_changed", applyRecordingStatus, logListenFailure);
    return () => {
      stopCaptured();
      stopStatus();
    };
  }, []);

  return {
    isRecording,
    isPaused,
    projectId,
    recorderActionError,
    clearRecorderActionError,
    lastCaptureTime,
    startRecording,
    stopRecording,
    togglePause,
    captureManualStep,
  };
}
