// The main window's part in a recording: bring the recorder window up on top
// and step out of the way.
import { invoke } from "../bridge/bridge";

export const WIDGET_LABEL = "widget";

export async function raiseRecorderWindow(): Promise<void> {
  const labels = await invoke("plugin:window|get_all_windows");
  if (!Array.isArray(labels) || !labels.includes(WIDGET_LABEL)) {
    console.error("MainEditor: Widget window not found after start_recording!");
    return;
  }
  // In this order, each waited for: a failure ends it where it stands.
  await invoke("plugin:window|show", { label: WIDGET_LABEL });
  await invoke("plugin:window|set_always_on_top", { label: WIDGET_LABEL, value: true });
  await invoke("plugin:window|hide", { label: "main" });
}
