import { describe, expect, it } from "vitest";
import { unavailableRowTitle } from "./availabilityText";

const t = (key: string) => key.replace("settings.collaboration.", "");

describe("unavailableRowTitle", () => {
  it.each([
    ["a guide still arriving", { project_id: "g", available: false, reason: "content_not_synced" }, "unavailableNotSynced"],
    ["a damaged guide names its file", { project_id: "g", available: false, reason: "content_damaged", damaged_file: "projects/g/project.json" }, "unavailableDamaged — projects/g/project.json"],
    ["a damaged guide without a file", { project_id: "g", available: false, reason: "content_damaged" }, "unavailableDamaged"],
    ["an outdated guide gives both versions", { project_id: "g", available: false, reason: "content_outdated", cache_version: 2, disk_version: 3 }, "unavailableOutdated — Cache v2 · Cloud v3"],
    ["an unknown reason", { project_id: "g", available: false, reason: "something_new" }, "unavailableRowTitle"],
  ])("%s", (_name, record, expected) => {
    expect(unavailableRowTitle(record, t)).toBe(expected);
  });
});
