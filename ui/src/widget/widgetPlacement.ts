// Where the recorder bar goes when a recording starts: 40 logical pixels
// inside the bottom right corner of the primary monitor's full bounds.
export const WIDGET_WIDTH = 240;
export const WIDGET_HEIGHT = 60;
export const WIDGET_MARGIN = 40;

// The primary monitor as the shell reports it, in physical pixels.
export interface MonitorInfo {
  x: number;
  y: number;
  width: number;
  height: number;
  scaleFactor: number;
}

function isMonitorInfo(value: unknown): value is MonitorInfo {
  if (value === null || typeof value !== "object") return false;
  const m = value as Record<string, unknown>;
  const finite = (key: string) => typeof m[key] === "number" && Number.isFinite(m[key]);
  return ["x", "y", "width", "height", "scaleFactor"].every(finite) && (m.scaleFactor as number) > 0;
}

export function readMonitor(value: unknown): MonitorInfo | null {
  if (value === null || value === undefined) return null;
  if (!isMonitorInfo(value)) throw new Error(`Unreadable monitor description: ${JSON.stringify(value)}`);
  return value;
}

// The widget's logical position on that monitor.
export function widgetPosition(monitor: MonitorInfo): { x: number; y: number } {
  const s = monitor.scaleFactor;
  const left = monitor.x / s;
  const top = monitor.y / s;
  return {
    x: left + monitor.width / s - WIDGET_WIDTH - WIDGET_MARGIN,
    y: top + monitor.height / s - WIDGET_HEIGHT - WIDGET_MARGIN,
  };
}
