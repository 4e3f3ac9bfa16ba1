import { describe, expect, it, vi } from "vitest";
import { CoreError } from "../bridge/testing/simulatedCore";
import { startSimulatedCore } from "../testing/simulatedCore";
import { storeStepViewport, withMaskSaved } from "./stepViewport";

const step = {
  id: "0b3d1c1e-8d2a-4a57-9f44-5f3e2a1b0c9d",
  project_id: "6f1c2a7e-3b7d-4f5e-9a8b-1c2d3e4f5a6b",
  image_path: "projects/6f1c2a7e-3b7d-4f5e-9a8b-1c2d3e4f5a6b/images/a.png",
  viewport_zoom: null,
  viewport_x: null,
  viewport_y: null,
  order_index: 3,
};

describe("storeStepViewport", () => {
  it("stores whole offsets and answers the record with the stored view", async () => {
    const core = startSimulatedCore().on("update_step_viewport", () => null);
    const stored = await storeStepViewport(step, 1.4, -906.5, 12.4, "lib-2");
    expect(core.callsOf("update_step_viewport")).toEqual([{ id: step.id, projectId: step.project_id, zoom: 1.4, x: -906, y: 12, libraryId: "lib-2" }]);
    expect(stored).toEqual({ ...step, viewport_zoom: 1.4, viewport_x: -906, viewport_y: 12 });
  });

  it("logs a refused store and answers nothing", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    startSimulatedCore().on("update_step_viewport", () => {
      throw new CoreError("Project is locked by another user.");
    });
    await expect(storeStepViewport(step, 2, 0, 0, "local")).resolves.toBeNull();
    expect(error).toHaveBeenCalledWith("Failed to update step viewport:", "Project is locked by another user.");
  });
});

describe("withMaskSaved", () => {
  it("marks the step masked, stamps the save time and keeps the rest", () => {
    expect(withMaskSaved(step, 1767225600123)).toEqual({ ...step, is_masked: true, last_updated: 1767225600123 });
  });
});
