import { useEffect, useState } from "react";
import { widgetPosition } from "./widgetPlacement";
import { moveWidgetTo, primaryMonitor } from "./widgetWindow";

// Puts the widget in the monitor's corner once, when the recording shows as
// running. A failed try is repeated only when the recording state changes.
export function useInitialPlacement(isRecording: boolean): void {
  const [placed, setPlaced] = useState(false);

  useEffect(() => {
    if (!isRecording || placed) return;
    void (async () => {
      try {
        const monitor = await primaryMonitor();
        if (!monitor) return;
        const { x, y } = widgetPosition(monitor);
        await moveWidgetTo(x, y);
        setPlaced(true);
      } catch (error) {
        console.error("CaptureWidget: Error during initial positioning:", error);
      }
    })();
  }, [isRecording, placed]);
}
