import { afterEach, describe, expect, it, vi } from "vitest";
import { ConnectionLost, CoreError } from "../bridge/testing/simulatedCore";
import { startSimulatedCore } from "../testing/simulatedCore";
import { captureManualStep, startRecording, stopRecording, togglePause } from "./recordingActions";
import { recordingStore } from "./recordingStore";
import { SimulatedRecorder } from "./testing/simulatedRecorder";

const GUIDE = "6f1c2a7e-3b7d-4f5e-9a8b-1c2d3e4f5a6b";
const initial = recordingStore.getState();

afterEach(() => recordingStore.setState(initial, true));

const state = () => {
  const { isRecording, isPaused, projectId, recorderActionError } = recordingStore.getState();
  return { isRecording, isPaused, projectId, recorderActionError };
};

describe("recording actions", () => {
  it.each([
    ["start with neither index nor library", () => startRecording(GUIDE), { projectId: GUIDE, insertAtIndex: null, libraryId: "local" }],
    ["start with nulls", () => startRecording(GUIDE, null, null), { projectId: GUIDE, insertAtIndex: null, libraryId: "local" }],
    ["start at an index in a team library", () => startRecording(GUIDE, 3, "lib-1"), { projectId: GUIDE, insertAtIndex: 3, libraryId: "lib-1" }],
  ])("%s sends start_recording with the filled-in arguments", async (_name, act, args) => {
    const core = startSimulatedCore();
    new SimulatedRecorder(core);
    await act();
    expect(core.callsOf("start_recording")).toEqual([args]);
    expect(state()).toEqual({ isRecording: true, isPaused: false, projectId: GUIDE, recorderActionError: null });
  });

  it("takes the focus away before starting", async () => {
    const core = startSimulatedCore();
    new SimulatedRecorder(core);
    const field = document.body.appendChild(document.createElement("input"));
    field.focus();
    await startRecording(GUIDE);
    expect(document.activeElement).not.toBe(field);
    field.remove();
  });

  it("pauses, resumes and stops, keeping the guide id until the core clears it", async () => {
    const core = startSimulatedCore();
    new SimulatedRecorder(core, () => {});
    await startRecording(GUIDE);
    await togglePause();
    expect(state()).toMatchObject({ isRecording: true, isPaused: true });
    await togglePause();
    expect(core.callsOf("set_pause_status")).toEqual([{ paused: true }, { paused: false }]);
    await togglePause();
    await stopRecording();
    expect(state()).toEqual({ isRecording: false, isPaused: false, projectId: GUIDE, recorderActionError: null });
  });

  it("leaves the store alone after a successful manual capture", async () => {
    const core = startSimulatedCore();
    new SimulatedRecorder(core);
    await startRecording(GUIDE);
    const before = state();
    await captureManualStep();
    expect(core.callsOf("capture_manual_step")).toHaveLength(1);
    expect(state()).toEqual(before);
  });

  it.each([
    ["start_recording", () => startRecording("not-a-uuid"), "Failed to start recording:", "Invalid identifier format."],
    ["stop_recording", () => stopRecording(), "Failed to stop recording:", "Mutex is poisoned"],
    ["set_pause_status", () => togglePause(), "Failed to toggle pause:", "Mutex is poisoned"],
    ["capture_manual_step", () => captureManualStep(), "Failed to capture manual step:", "No monitor"],
  ])("reports a failed %s with its prefix and the trimmed text, keeping the state", async (cmd, act, prefix, text) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const core = startSimulatedCore();
    new SimulatedRecorder(core);
    core.on(cmd, () => {
      throw new CoreError(`  ${text}\n`);
    });
    recordingStore.setState({ isRecording: cmd !== "start_recording", projectId: cmd === "start_recording" ? null : GUIDE });
    const before = state();
    await expect(act()).resolves.toBeUndefined();
    expect(error).toHaveBeenCalledWith(prefix, `  ${text}\n`);
    expect(state()).toEqual({ ...before, recorderActionError: text });
  });

  it("clears an old error when the next action starts", async () => {
    const core = startSimulatedCore();
    new SimulatedRecorder(core);
    recordingStore.getState().setRecorderActionError("Project is locked by another user.");
    await togglePause();
    expect(state().recorderActionError).toBeNull();
  });

  it("reads a stop that never reaches the core as a lost connection, still recording", async () => {
    vi.useFakeTimers();
    vi.spyOn(console, "error").mockImplementation(() => {});
    const core = startSimulatedCore();
    new SimulatedRecorder(core);
    core.on("stop_recording", () => {
      throw new ConnectionLost();
    });
    recordingStore.setState({ isRecording: true, projectId: GUIDE });
    const stopping = stopRecording();
    await vi.runAllTimersAsync();
    await stopping;
    expect(core.callsOf("stop_recording")).toHaveLength(8);
    expect(state()).toMatchObject({ isRecording: true, recorderActionError: expect.stringMatching(/^Lost connection to the app backend/) });
  });

  it("sends one command for presses made while an action is still running", async () => {
    const core = startSimulatedCore();
    new SimulatedRecorder(core);
    await Promise.all([startRecording(GUIDE), startRecording(GUIDE), stopRecording(), togglePause()]);
    expect(core.calls.map((c) => c.cmd)).toEqual(["start_recording"]);
    // Once it is done, the next press goes through.
    await stopRecording();
    expect(core.callsOf("stop_recording")).toHaveLength(1);
  });
});
