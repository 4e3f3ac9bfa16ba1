// The overlay's state follows from the fraction alone.
export type OverlayState = "hidden" | "running" | "finishing" | "complete";

export function overlayState(progress: number | null): OverlayState {
  if (progress === null) return "hidden";
  if (progress >= 1) return "complete";
  return progress >= 0.99 ? "finishing" : "running";
}

// A job's progress event as the overlay may show it: never complete before
// the job's command has answered.
export function heldBelowOne(payload: unknown): number {
  const p = typeof payload === "number" && Number.isFinite(payload) ? payload : 0;
  return Math.min(Math.max(p, 0), 0.99);
}
