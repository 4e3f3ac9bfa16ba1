import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { CoreError } from "../bridge/testing/simulatedCore";
import { i18n } from "../i18n/i18n";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { MainWindowRecording } from "./MainWindowRecording";
import { recordingStore } from "./recordingStore";
import { SimulatedRecorder } from "./testing/simulatedRecorder";

const GUIDE = "6f1c2a7e-3b7d-4f5e-9a8b-1c2d3e4f5a6b";
const initial = recordingStore.getState();

afterEach(() => recordingStore.setState(initial, true));

async function recordingWindow() {
  const core = startSimulatedCore();
  const recorder = new SimulatedRecorder(core);
  recorder.status = { is_active: true, is_paused: false, project_id: GUIDE };
  render(<MainWindowRecording />);
  await settle();
  return { core, recorder };
}

const dialog = () => screen.queryByRole("dialog", { name: "Stop recording and quit?" });

describe("closing the main window during a recording", () => {
  it("asks once however often the core asks", async () => {
    const { core } = await recordingWindow();
    act(() => {
      core.emit("recording_close_confirm_needed", null);
      core.emit("recording_close_confirm_needed", null);
    });
    expect(screen.getAllByRole("dialog")).toHaveLength(1);
    expect(dialog()).toHaveTextContent(
      "A recording is in progress. Quitting now will stop the recording and open the editor so you can review captured steps.",
    );
    expect(screen.getByRole("button", { name: "Cancel" })).toBeInTheDocument();
  });

  it("keeps recording after Cancel", async () => {
    const { core } = await recordingWindow();
    act(() => core.emit("recording_close_confirm_needed", null));
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await settle();
    expect(dialog()).toBeNull();
    expect(core.calls.map((c) => c.cmd)).toEqual(["get_recording_status"]);
    expect(recordingStore.getState().isRecording).toBe(true);
  });

  it("stops, then quits; a second confirm while that runs does nothing", async () => {
    const { core } = await recordingWindow();
    act(() => core.emit("recording_close_confirm_needed", null));
    const confirm = screen.getByRole("button", { name: "Stop and quit" });
    fireEvent.click(confirm);
    fireEvent.click(confirm);
    await settle();
    expect(core.calls.map((c) => c.cmd)).toEqual(["get_recording_status", "stop_recording", "exit_application"]);
    expect(dialog()).toBeNull();
  });

  it("quits even when the stop fails, and stays open when quitting fails", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const { core } = await recordingWindow();
    core.on("stop_recording", () => {
      throw new CoreError("Mutex is poisoned");
    });
    core.on("exit_application", () => {
      throw new CoreError("exit refused");
    });
    act(() => core.emit("recording_close_confirm_needed", null));
    fireEvent.click(screen.getByRole("button", { name: "Stop and quit" }));
    await settle();
    expect(core.callsOf("exit_application")).toHaveLength(1);
    expect(error).toHaveBeenCalledWith("Failed to stop recording before exit:", "exit refused");
    expect(recordingStore.getState().recorderActionError).toBe("Mutex is poisoned");
    expect(dialog()).toBeNull();
    // The dialog can be asked for again.
    act(() => core.emit("recording_close_confirm_needed", null));
    expect(dialog()).not.toBeNull();
  });

  it("asks in Dutch", async () => {
    await i18n.changeLanguage("nl");
    const { core } = await recordingWindow();
    act(() => core.emit("recording_close_confirm_needed", null));
    expect(screen.getByRole("dialog", { name: "Opname stoppen en afsluiten?" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Stoppen en afsluiten" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Annuleren" })).toBeInTheDocument();
  });
});
