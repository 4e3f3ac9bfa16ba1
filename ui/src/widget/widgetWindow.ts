// The window operations the recorder bar uses on its own window.
import { invoke } from "../bridge/bridge";
import { readMonitor, type MonitorInfo } from "./widgetPlacement";

export async function primaryMonitor(): Promise<MonitorInfo | null> {
  return readMonitor(await invoke("plugin:window|primary_monitor"));
}

export async function moveWidgetTo(x: number, y: number): Promise<void> {
  await invoke("plugin:window|set_position", { x, y });
}

export function startDraggingWidget(): void {
  invoke("plugin:window|start_dragging").catch((error) => console.error("CaptureWidget: Could not start dragging:", error));
}
