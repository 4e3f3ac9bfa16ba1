// The recording state of this window's page. The recording feature fills it
// from the core's status and events; the main window shows its error text.
import { create } from "zustand";

export interface RecordingState {
  isRecording: boolean;
  isPaused: boolean;
  projectId: string | null;
  recorderActionError: string | null;
  setRecording: (isRecording: boolean) => void;
  setPaused: (isPaused: boolean) => void;
  setProjectId: (projectId: string | null) => void;
  setRecorderActionError: (text: string | null) => void;
  clearRecorderActionError: () => void;
}

export const recordingStore = create<RecordingState>()((set) => ({
  isRecording: false,
  isPaused: false,
  projectId: null,
  recorderActionError: null,
  setRecording: (isRecording) => set({ isRecording }),
  setPaused: (isPaused) => set({ isPaused }),
  setProjectId: (projectId) => set({ projectId }),
  setRecorderActionError: (recorderActionError) => set({ recorderActionError }),
  clearRecorderActionError: () => set({ recorderActionError: null }),
}));
