// The recording commands of a simulated core, answering and announcing as
// the real core does: every change of state is sent as recording_status_changed,
// every stored step as step_captured.
import type { SimulatedCore } from "../../bridge/testing/simulatedCore";
import type { RecordingStatus } from "../recordingStatus";

export type Emit = (event: string, payload: unknown) => void;

export class SimulatedRecorder {
  status: RecordingStatus = { is_active: false, is_paused: false, project_id: null };
  capturedSteps = 0;
  windows = ["main"];

  constructor(core: SimulatedCore, private readonly emit: Emit = (event, payload) => core.emit(event, payload)) {
    core.on("get_recording_status", () => ({ ...this.status }));
    core.on("start_recording", ({ projectId }) => {
      if (!this.windows.includes("widget")) this.windows.push("widget");
      this.announce({ is_active: true, is_paused: false, project_id: String(projectId) });
      return null;
    });
    core.on("stop_recording", () => {
      this.windows = this.windows.filter((label) => label !== "widget");
      this.announce({ is_active: false, is_paused: false, project_id: null });
      return null;
    });
    core.on("set_pause_status", ({ paused }) => {
      this.announce({ ...this.status, is_paused: paused === true });
      return null;
    });
    core.on("capture_manual_step", () => {
      if (this.status.is_active) {
        this.capturedSteps++;
        queueMicrotask(() => this.emit("step_captured", null));
      }
      return null;
    });
    core.on("plugin:window|get_all_windows", () => [...this.windows]);
    for (const op of ["show", "hide", "set_always_on_top", "set_position", "start_dragging"]) {
      core.on(`plugin:window|${op}`, () => null);
    }
    core.on("plugin:window|primary_monitor", () => ({ name: "Virtual-1", x: 0, y: 0, width: 1920, height: 1080, scaleFactor: 1 }));
    core.on("exit_application", () => null);
  }

  private announce(status: RecordingStatus): void {
    this.status = status;
    // The core sends the event before its answer reaches the page.
    this.emit("recording_status_changed", { ...status });
  }
}
