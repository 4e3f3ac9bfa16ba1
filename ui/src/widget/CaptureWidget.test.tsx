import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ConnectionLost, CoreError } from "../bridge/testing/simulatedCore";
import { i18n } from "../i18n/i18n";
import { recordingStore } from "../recording/recordingStore";
import { SimulatedRecorder } from "../recording/testing/simulatedRecorder";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { CaptureWidget } from "./CaptureWidget";

const GUIDE = "6f1c2a7e-3b7d-4f5e-9a8b-1c2d3e4f5a6b";
const initial = recordingStore.getState();

afterEach(() => recordingStore.setState(initial, true));

function widgetWindow(active = true) {
  const core = startSimulatedCore();
  core.windowLabel = "widget";
  const recorder = new SimulatedRecorder(core);
  if (active) recorder.status = { is_active: true, is_paused: false, project_id: GUIDE };
  return { core, recorder };
}

const bar = () => screen.getByTestId("capture-widget");
const dot = () => screen.getByTestId("widget-status-dot");
const buttonNames = () => screen.queryAllByRole("button").map((b) => b.getAttribute("aria-label"));

describe("CaptureWidget", () => {
  it("shows Ready without buttons until the core says a recording runs", async () => {
    const { core } = widgetWindow(false);
    render(<CaptureWidget />);
    expect(bar()).toHaveTextContent("Ready");
    expect(buttonNames()).toEqual([]);
    await settle();
    expect(dot()).not.toHaveClass("animate-pulse");
    act(() => core.emit("recording_status_changed", { is_active: true, is_paused: false, project_id: GUIDE }));
    expect(bar()).toHaveTextContent("Recording");
    expect(dot()).toHaveClass("animate-pulse", "bg-[#ef4444]");
    expect(buttonNames()).toEqual(["Manual Capture", "Pause", "Stop"]);
  });

  it("pauses and resumes, keeping all three buttons while paused", async () => {
    const { core } = widgetWindow();
    render(<CaptureWidget />);
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Pause" }));
    await settle();
    expect(bar()).toHaveTextContent("Paused");
    expect(dot()).toHaveClass("bg-[#f59e0b]");
    expect(buttonNames()).toEqual(["Manual Capture", "Resume", "Stop"]);
    fireEvent.click(screen.getByRole("button", { name: "Resume" }));
    await settle();
    expect(bar()).toHaveTextContent("Recording");
    expect(core.callsOf("set_pause_status")).toEqual([{ paused: true }, { paused: false }]);
  });

  it("stops, falling back to Ready without buttons", async () => {
    const { core } = widgetWindow();
    render(<CaptureWidget />);
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Stop" }));
    await settle();
    expect(core.callsOf("stop_recording")).toHaveLength(1);
    expect(bar()).toHaveTextContent("Ready");
    expect(buttonNames()).toEqual([]);
  });

  it("flashes green from a capture until 500 ms after the last of a burst", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    const { core } = widgetWindow();
    render(<CaptureWidget />);
    await settle();
    const flash = () => bar().getAttribute("data-flash");
    act(() => core.emit("step_captured", null));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(flash()).toBe("on");
    expect(bar()).toHaveClass("border-[#10b981]");
    await act(() => vi.advanceTimersByTimeAsync(200));
    act(() => core.emit("step_captured", null));
    await act(() => vi.advanceTimersByTimeAsync(499));
    expect(flash()).toBe("on");
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(flash()).toBe("off");
  });

  it("shows a lost connection with a dismiss button and a light red border until dismissed", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { core } = widgetWindow();
    core.on("capture_manual_step", () => {
      throw new ConnectionLost();
    });
    render(<CaptureWidget />);
    await act(() => vi.runAllTimersAsync());
    fireEvent.click(screen.getByRole("button", { name: "Manual Capture" }));
    await act(() => vi.runAllTimersAsync());
    const message = document.getElementById("widget-recorder-error")!;
    expect(message.textContent).toMatch(/^Lost connection to the app backend/);
    expect(message).toHaveAttribute("title", message.textContent);
    expect(bar()).toHaveClass("border-[#fca5a5]");
    fireEvent.click(screen.getByRole("button", { name: "Dismiss error" }));
    expect(document.getElementById("widget-recorder-error")).toBeNull();
    expect(bar()).not.toHaveClass("border-[#fca5a5]");
  });

  it("places itself once in the primary monitor's corner", async () => {
    const { core } = widgetWindow();
    core.on("plugin:window|primary_monitor", () => ({ name: "HDMI-1", x: 0, y: 0, width: 2880, height: 1620, scaleFactor: 1.5 }));
    render(<CaptureWidget />);
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Pause" }));
    await settle();
    expect(core.callsOf("plugin:window|set_position")).toEqual([{ x: 1640, y: 980 }]);
  });

  it.each([
    ["no primary monitor", () => null, false],
    ["a failing monitor query", () => { throw new CoreError("no display"); }, true],
  ])("stays where it is with %s", async (_name, monitor, logged) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const { core } = widgetWindow();
    core.on("plugin:window|primary_monitor", monitor);
    render(<CaptureWidget />);
    await settle();
    expect(core.callsOf("plugin:window|set_position")).toEqual([]);
    expect(error.mock.calls.some(([text]) => text === "CaptureWidget: Error during initial positioning:")).toBe(logged);
  });

  it("drags the window from anywhere but its buttons", async () => {
    const { core } = widgetWindow();
    render(<CaptureWidget />);
    await settle();
    fireEvent.mouseDown(screen.getByText("Recording"), { button: 0 });
    fireEvent.mouseDown(screen.getByRole("button", { name: "Stop" }), { button: 0 });
    fireEvent.mouseDown(bar(), { button: 2 });
    await settle();
    expect(core.callsOf("plugin:window|start_dragging")).toHaveLength(1);
    expect(core.callsOf("stop_recording")).toHaveLength(0);
  });

  it.each([
    ["en", { is_paused: false }, ["Recording"], ["Manual Capture", "Pause", "Stop"]],
    ["en", { is_paused: true }, ["Paused"], ["Manual Capture", "Resume", "Stop"]],
    ["nl", { is_paused: false }, ["Opnemen"], ["Handmatige opname", "Pauzeren", "Stoppen"]],
    ["nl", { is_paused: true }, ["Gepauzeerd"], ["Handmatige opname", "Hervatten", "Stoppen"]],
  ])("speaks %s while %j", async (language, paused, status, buttons) => {
    await i18n.changeLanguage(language);
    const { recorder } = widgetWindow();
    recorder.status = { ...recorder.status, ...paused };
    render(<CaptureWidget />);
    await settle();
    expect(bar()).toHaveTextContent(status[0]);
    expect(buttonNames()).toEqual(buttons);
    for (const name of buttons) expect(screen.getByRole("button", { name })).toHaveAttribute("title", name);
  });

  it("says Gereed in Dutch before a recording shows, and Fout wissen for its error", async () => {
    await i18n.changeLanguage("nl");
    widgetWindow(false);
    render(<CaptureWidget />);
    await settle();
    expect(bar()).toHaveTextContent("Gereed");
    act(() => recordingStore.getState().setRecorderActionError("Mutex is poisoned"));
    expect(screen.getByRole("button", { name: "Fout wissen" })).toBeInTheDocument();
  });
});
