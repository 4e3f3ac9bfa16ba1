import { describe, expect, it } from "vitest";
import type { Project } from "../records/project";
import { matchesSearch, nextSort, ownGuides, sortGuides, type GuideSort } from "./visibleGuides";
import { guideRecord } from "./testGuides";

const ids = (guides: Project[]) => guides.map((g) => g.id);

describe("ownGuides", () => {
  const local = [
    guideRecord({ id: "mine" }),
    guideRecord({ id: "synced-mine", is_synced: true, author_machine_id: "machine-1" }),
    guideRecord({ id: "synced-other", is_synced: true, author_machine_id: "machine-2" }),
    guideRecord({ id: "synced-nobody", is_synced: true, author_machine_id: null }),
  ];
  it.each([
    ["machine-1", ["mine", "synced-mine"]],
    [null, ["mine", "synced-nobody"]],
  ])("with machine id %s", (machineId, expected) => {
    expect(ids(ownGuides(local, machineId))).toEqual(expected);
  });
});

describe("matchesSearch", () => {
  const guide = guideRecord({ id: "g", title: "Expense Claims", description: "How to file a claim" });
  it.each([
    ["", true],
    ["   ", true],
    ["expense", true],
    ["FILE A", true],
    [" claims", true],
    [" file", true],
    [" how", false],
    ["payroll", false],
  ])("%j", (query, expected) => {
    expect(matchesSearch(guide, query)).toBe(expected);
  });

  it("does not match a missing description", () => {
    expect(matchesSearch(guideRecord({ id: "x", title: "A", description: null }), "null")).toBe(false);
  });
});

describe("nextSort", () => {
  it("sorts an unsorted column descending, then alternates, never back to unsorted", () => {
    const clicks: (GuideSort | null)[] = [null];
    for (let i = 0; i < 3; i++) clicks.push(nextSort(clicks[i], "title"));
    expect(clicks.slice(1).map((s) => s?.direction)).toEqual(["desc", "asc", "desc"]);
    expect(nextSort({ key: "title", direction: "asc" }, "step_count")).toEqual({ key: "step_count", direction: "desc" });
  });
});

describe("sortGuides", () => {
  const guides = [
    guideRecord({ id: "b", title: "beta", step_count: 3, updated_at: "2025-03-02T00:00:00Z", author_name: "Zoë", last_author: "Ann", libraryName: "Sales" }),
    guideRecord({ id: "a", title: "Alpha", step_count: 10, updated_at: "2025-03-01T00:00:00Z", author_name: null, last_author: null, libraryName: "finance" }),
    guideRecord({ id: "c", title: "Ćwiczenia", step_count: 3, updated_at: "2025-03-03T00:00:00Z", author_name: "Ann", last_author: "bram", libraryName: "HR" }),
  ];
  const sharedWith = (g: Project) => ({ a: "Team B", b: "", c: "Team A" })[g.id] ?? "";
  it.each<[GuideSort | null, "my" | "collaborative", string[]]>([
    [null, "my", ["b", "a", "c"]],
    [{ key: "title", direction: "asc" }, "my", ["a", "b", "c"]],
    [{ key: "title", direction: "desc" }, "my", ["c", "b", "a"]],
    // Equal counts keep their order in both directions.
    [{ key: "step_count", direction: "asc" }, "my", ["b", "c", "a"]],
    [{ key: "step_count", direction: "desc" }, "my", ["a", "b", "c"]],
    [{ key: "updated_at", direction: "desc" }, "my", ["c", "b", "a"]],
    [{ key: "libraryName", direction: "asc" }, "collaborative", ["a", "c", "b"]],
    [{ key: "last_author", direction: "asc" }, "collaborative", ["a", "b", "c"]],
    [{ key: "libraryName", direction: "asc" }, "my", ["b", "c", "a"]],
    [{ key: "last_author", direction: "asc" }, "my", ["a", "c", "b"]],
  ])("%j in tab %s", (sort, tab, expected) => {
    expect(ids(sortGuides(guides, sort, tab, sharedWith))).toEqual(expected);
    expect(ids(guides)).toEqual(["b", "a", "c"]);
  });
});
