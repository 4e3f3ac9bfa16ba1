import { act } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CoreError } from "../bridge/testing/simulatedCore";
import { mainViewStore } from "../shared/mainViewStore";
import { startSimulatedCore } from "../testing/simulatedCore";
import { recordingStore } from "./recordingStore";
import { SimulatedRecorder } from "./testing/simulatedRecorder";
import { toggleRecording } from "./toggleRecording";

const GUIDE = "6f1c2a7e-3b7d-4f5e-9a8b-1c2d3e4f5a6b";
const initial = recordingStore.getState();

beforeEach(() => act(() => mainViewStore.getState().openGuideRecord({ id: GUIDE, title: "Expenses" })));
afterEach(() => {
  recordingStore.setState(initial, true);
  mainViewStore.getState().closeGuide();
});

describe("toggleRecording", () => {
  it("starts into the open guide, then shows the recorder on top and hides the main window, in order", async () => {
    const core = startSimulatedCore();
    new SimulatedRecorder(core);
    await toggleRecording();
    expect(core.calls).toEqual([
      { cmd: "start_recording", args: { projectId: GUIDE, insertAtIndex: null, libraryId: "local" } },
      { cmd: "plugin:window|get_all_windows", args: {} },
      { cmd: "plugin:window|show", args: { label: "widget" } },
      { cmd: "plugin:window|set_always_on_top", args: { label: "widget", value: true } },
      { cmd: "plugin:window|hide", args: { label: "main" } },
    ]);
    expect(recordingStore.getState().isRecording).toBe(true);
  });

  it("records into a team library's guide at the given index", async () => {
    const core = startSimulatedCore();
    new SimulatedRecorder(core);
    act(() => mainViewStore.getState().replaceOpenGuide({ id: GUIDE, title: "Expenses", libraryId: "lib-7" }));
    await toggleRecording(4);
    expect(core.callsOf("start_recording")).toEqual([{ projectId: GUIDE, insertAtIndex: 4, libraryId: "lib-7" }]);
  });

  it("stops a running recording and leaves the windows to the core", async () => {
    const core = startSimulatedCore();
    new SimulatedRecorder(core);
    recordingStore.setState({ isRecording: true, projectId: GUIDE });
    await toggleRecording(2);
    expect(core.calls.map((c) => c.cmd)).toEqual(["stop_recording"]);
    expect(recordingStore.getState().isRecording).toBe(false);
  });

  it("keeps the main window up when the start fails and the recorder is not there", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const core = startSimulatedCore();
    new SimulatedRecorder(core);
    core.on("start_recording", () => {
      throw new CoreError("Project is locked by another user.");
    });
    await toggleRecording();
    expect(error).toHaveBeenCalledWith("MainEditor: Widget window not found after start_recording!");
    expect(core.callsOf("plugin:window|hide")).toEqual([]);
    expect(recordingStore.getState()).toMatchObject({ isRecording: false, recorderActionError: "Project is locked by another user." });
  });

  it("ends at a failing window operation", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const core = startSimulatedCore();
    new SimulatedRecorder(core);
    core.on("plugin:window|set_always_on_top", () => {
      throw new CoreError("window is gone");
    });
    await toggleRecording();
    expect(core.callsOf("plugin:window|show")).toHaveLength(1);
    expect(core.callsOf("plugin:window|hide")).toEqual([]);
    expect(recordingStore.getState().recorderActionError).toBeNull();
  });

  it("warns and calls nothing without an open guide", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const core = startSimulatedCore();
    act(() => mainViewStore.getState().closeGuide());
    await toggleRecording();
    expect(warn).toHaveBeenCalledWith("MainEditor: No project selected for recording!");
    expect(core.calls).toEqual([]);
  });

  it("starts once for a double click on the record button", async () => {
    const core = startSimulatedCore();
    new SimulatedRecorder(core);
    await Promise.all([toggleRecording(), toggleRecording()]);
    expect(core.callsOf("start_recording")).toHaveLength(1);
    expect(core.callsOf("plugin:window|hide")).toHaveLength(1);
  });
});
