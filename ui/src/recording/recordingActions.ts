// The four recording actions of a window. None of them fails towards its
// caller: a failure is logged and shown through recorderActionError.
//
// Only one action runs at a time per window: a second press while one is in
// flight (a double click on start, stop during a start) is dropped, so the
// core never gets two start_recording calls for one intent.
import { invoke } from "../bridge/bridge";
import type { ArgsParameter, CommandName } from "../bridge/commands";
import { i18n } from "../i18n/i18n";
import { describeError, errorText } from "../ipc/errorText";
import { invokeWithRetry } from "../ipc/invokeWithRetry";
import { recordingStore } from "./recordingStore";

let actionRunning = false;

// Runs the action unless another one is still running; true when it ran.
export async function runExclusive(action: () => Promise<void>): Promise<boolean> {
  if (actionRunning) return false;
  actionRunning = true;
  try {
    await action();
    return true;
  } finally {
    actionRunning = false;
  }
}

export function reportRecordingFailure(prefix: string, error: unknown): void {
  console.error(prefix, error);
  recordingStore.getState().setRecorderActionError(describeError(errorText(error), (key) => i18n.t(key)));
}

function call<C extends CommandName>(cmd: C, ...args: ArgsParameter<C>): Promise<unknown> {
  return invokeWithRetry(() => invoke(cmd, ...args));
}

// Lets whatever holds the focus let go of it first, so that no key typed
// during the recording lands in a field of the page.
async function releaseFocus(): Promise<void> {
  const focused = document.activeElement;
  if (focused instanceof HTMLElement) focused.blur();
  await new Promise((resolve) => setTimeout(resolve, 0));
}

export async function startRecordingNow(projectId: string, insertAtIndex?: number | null, libraryId?: string | null): Promise<void> {
  const store = recordingStore.getState();
  store.clearRecorderActionError();
  await releaseFocus();
  try {
    await call("start_recording", {
      projectId,
      insertAtIndex: insertAtIndex ?? null,
      libraryId: libraryId ?? "local",
    });
    store.setProjectId(projectId);
    store.setRecording(true);
    store.setPaused(false);
  } catch (error) {
    reportRecordingFailure("Failed to start recording:", error);
  }
}

export async function stopRecordingNow(): Promise<void> {
  const store = recordingStore.getState();
  store.clearRecorderActionError();
  try {
    await call("stop_recording");
    // The guide id stays until the core's event clears it.
    store.setRecording(false);
    store.setPaused(false);
  } catch (error) {
    reportRecordingFailure("Failed to stop recording:", error);
  }
}

export function startRecording(projectId: string, insertAtIndex?: number | null, libraryId?: string | null): Promise<void> {
  return runExclusive(() => startRecordingNow(projectId, insertAtIndex, libraryId)).then(() => undefined);
}

export function stopRecording(): Promise<void> {
  return runExclusive(stopRecordingNow).then(() => undefined);
}

export function togglePause(): Promise<void> {
  return runExclusive(async () => {
    const store = recordingStore.getState();
    const paused = !store.isPaused;
    store.clearRecorderActionError();
    try {
      await call("set_pause_status", { paused });
      store.setPaused(paused);
    } catch (error) {
      reportRecordingFailure("Failed to toggle pause:", error);
    }
  }).then(() => undefined);
}

// The new step announces itself with step_captured; the store stays as it is.
export function captureManualStep(): Promise<void> {
  return runExclusive(async () => {
    recordingStore.getState().clearRecorderActionError();
    try {
      await call("capture_manual_step");
    } catch (error) {
      reportRecordingFailure("Failed to capture manual step:", error);
    }
  }).then(() => undefined);
}
