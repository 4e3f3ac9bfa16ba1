// The core's recording state, as get_recording_status answers it and
// recording_status_changed carries it, and how it lands in this window's store.
import { recordingStore } from "./recordingStore";

export interface RecordingStatus {
  is_active: boolean;
  is_paused: boolean;
  project_id: string | null;
}

export function applyRecordingStatus(payload: unknown): void {
  const status = (payload ?? {}) as Partial<RecordingStatus>;
  const store = recordingStore.getState();
  store.setRecording(status.is_active === true);
  store.setPaused(status.is_paused === true);
  store.setProjectId(typeof status.project_id === "string" ? status.project_id : null);
}
