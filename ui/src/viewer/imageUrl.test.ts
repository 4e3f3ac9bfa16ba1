import { describe, expect, it } from "vitest";
import { startSimulatedCore } from "../testing/simulatedCore";
import { imageUrlGetter, stepImageFilePath, stepImageUrl } from "./imageUrl";

const IMAGE = "projects/6f1c2a7e-3b7d-4f5e-9a8b-1c2d3e4f5a6b/images/step_1.png";

describe("stepImageFilePath", () => {
  it.each([
    ["/home/ann/.local/share/com.tesmora.desktop/storage", IMAGE],
    ["/home/ann/.local/share/com.tesmora.desktop/storage/", IMAGE],
    ["/home/ann/.local/share/com.tesmora.desktop/storage//", `/${IMAGE}`],
    ["/home/ann/.local/share/com.tesmora.desktop/storage", `//${IMAGE}`],
  ])("joins %s and %s with one separator", (root, path) => {
    expect(stepImageFilePath(root, path)).toBe(`/home/ann/.local/share/com.tesmora.desktop/storage/${IMAGE}`);
  });
});

describe("stepImageUrl", () => {
  it("is an asset URL without a query until a masked image was saved", () => {
    startSimulatedCore();
    const file = `/srv/team/${IMAGE}`;
    expect(stepImageUrl("/srv/team/", IMAGE)).toBe(`asset://localhost/${encodeURIComponent(file)}`);
    expect(stepImageUrl("/srv/team", IMAGE, 1767225600123)).toBe(`asset://localhost/${encodeURIComponent(file)}?t=1767225600123`);
  });

  it("gives no URL while the storage root is unknown", () => {
    startSimulatedCore();
    expect(imageUrlGetter("")(IMAGE, 5)).toBeNull();
  });
});
