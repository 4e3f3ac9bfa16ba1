// What a step card does with the viewer's callbacks: store a chosen view, and
// mark a step whose screenshot was just replaced by its masked version.
import { invoke } from "../bridge/bridge";
import { invokeWithRetry } from "../ipc/invokeWithRetry";
import type { ViewerStep } from "../shared/viewerStep";

// Stores the view; the core keeps whole offsets. Answers the step record
// with the stored view, or null after a failure (logged only).
export async function storeStepViewport<T extends ViewerStep>(step: T, zoom: number, x: number, y: number, libraryId: string): Promise<T | null> {
  const viewportX = Math.round(x);
  const viewportY = Math.round(y);
  try {
    await invokeWithRetry(() =>
      invoke("update_step_viewport", { id: step.id, projectId: step.project_id, zoom, x: viewportX, y: viewportY, libraryId }),
    );
    return { ...step, viewport_zoom: zoom, viewport_x: viewportX, viewport_y: viewportY };
  } catch (error) {
    console.error("Failed to update step viewport:", error);
    return null;
  }
}

// The record follows the core, which has marked the step masked; the new
// save time changes the screenshot's URL, so the new file is loaded.
export function withMaskSaved<T extends ViewerStep>(step: T, now = Date.now()): T {
  return { ...step, is_masked: true, last_updated: now };
}
