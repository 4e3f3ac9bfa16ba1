import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { CoreError } from "../bridge/testing/simulatedCore";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { recordingStore } from "./recordingStore";
import { SimulatedRecorder } from "./testing/simulatedRecorder";
import { useRecording } from "./useRecording";

const GUIDE = "6f1c2a7e-3b7d-4f5e-9a8b-1c2d3e4f5a6b";
const initial = recordingStore.getState();

afterEach(() => recordingStore.setState(initial, true));

describe("useRecording", () => {
  it.each([
    [{ is_active: true, is_paused: false, project_id: GUIDE }, { isRecording: true, isPaused: false, projectId: GUIDE }],
    [{ is_active: true, is_paused: true, project_id: GUIDE }, { isRecording: true, isPaused: true, projectId: GUIDE }],
    [{ is_active: false, is_paused: false, project_id: null }, { isRecording: false, isPaused: false, projectId: null }],
  ])("brings a reloaded page into line with the core: %j", async (status, expected) => {
    const recorder = new SimulatedRecorder(startSimulatedCore());
    recorder.status = status;
    const { result } = renderHook(() => useRecording());
    await settle();
    expect(result.current).toMatchObject(expected);
  });

  it("follows a pause made in the other window through the core's event", async () => {
    const core = startSimulatedCore();
    const recorder = new SimulatedRecorder(core);
    recorder.status = { is_active: true, is_paused: false, project_id: GUIDE };
    const { result } = renderHook(() => useRecording());
    await settle();
    act(() => core.emit("recording_status_changed", { is_active: true, is_paused: true, project_id: GUIDE }));
    expect(result.current.isPaused).toBe(true);
    act(() => core.emit("recording_status_changed", { is_active: false, is_paused: false, project_id: null }));
    expect(result.current).toMatchObject({ isRecording: false, isPaused: false, projectId: null });
  });

  it("moves lastCaptureTime on step_captured only, per use of the hook", async () => {
    vi.useFakeTimers({ now: 1_000_000, toFake: ["Date"] });
    const core = startSimulatedCore();
    const recorder = new SimulatedRecorder(core, () => {});
    recorder.status = { is_active: true, is_paused: false, project_id: GUIDE };
    const first = renderHook(() => useRecording());
    await settle();
    await act(() => first.result.current.captureManualStep());
    expect(first.result.current.lastCaptureTime).toBe(0);
    act(() => core.emit("step_captured", null));
    expect(first.result.current.lastCaptureTime).toBe(1_000_000);
    // A use that mounts later starts from 0.
    const second = renderHook(() => useRecording());
    await settle();
    expect(second.result.current.lastCaptureTime).toBe(0);
  });

  it("stops listening when the component goes", async () => {
    const core = startSimulatedCore();
    new SimulatedRecorder(core);
    const { unmount } = renderHook(() => useRecording());
    await settle();
    expect([core.listenerCount("step_captured"), core.listenerCount("recording_status_changed")]).toEqual([1, 1]);
    unmount();
    expect([core.listenerCount("step_captured"), core.listenerCount("recording_status_changed")]).toEqual([0, 0]);
  });

  it("shows a failed start-up sync and keeps the store's values", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const core = startSimulatedCore();
    core.on("get_recording_status", () => {
      throw new CoreError("Mutex is poisoned");
    });
    recordingStore.setState({ isRecording: true, projectId: GUIDE });
    const { result } = renderHook(() => useRecording());
    await settle();
    expect(error).toHaveBeenCalledWith("Failed to sync recording state:", "Mutex is poisoned");
    expect(result.current).toMatchObject({ isRecording: true, projectId: GUIDE, recorderActionError: "Mutex is poisoned" });
  });
});
