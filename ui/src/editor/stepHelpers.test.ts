import { describe, expect, it } from "vitest";
import type { Step } from "../records/step";
import { startSimulatedCore } from "../testing/simulatedCore";
import { imageUrlGetter } from "./stepImageUrl";
import { stepNumbers } from "./stepNumbers";
import { insertOrderIndex, moveStep, renumbered } from "./stepOrder";
import { keepShown, toggleStepRange, type StepSelection } from "./stepSelection";

const step = (id: string, order_index: number, action_type = "click") => ({ id, order_index, action_type }) as Step;

describe("step numbers", () => {
  it.each([
    [["click", "information", "step", "information"], [1, 0, 2, 0]],
    [["information", "click", "step", "information"], [0, 1, 2, 0]],
    [["INFORMATION", "manual", null, "typing"], [0, 1, 2, 3]],
  ])("%j gives %j", (kinds, numbers) => {
    expect(stepNumbers(kinds.map((action_type) => ({ action_type })))).toEqual(numbers);
  });
});

describe("step order", () => {
  const five = ["a", "b", "c", "d", "e"].map((id, i) => step(id, [1, 2, 10003, 10004, 10005][i]));
  const ids = (steps: Step[]) => steps.map((s) => s.id);

  it.each([
    ["c", "a", ["c", "a", "b", "d", "e"]],
    ["a", "e", ["b", "c", "d", "e", "a"]],
    ["b", "d", ["a", "c", "d", "b", "e"]],
    ["b", "b", ["a", "b", "c", "d", "e"]],
    ["b", "zz", ["a", "b", "c", "d", "e"]],
  ])("moves %s onto %s", (moved, target, expected) => {
    expect(ids(moveStep(five, moved, target))).toEqual(expected);
  });

  it("renumbers from 1 and closes gaps", () => {
    expect(renumbered(moveStep(five, "c", "a")).map((s) => [s.id, s.order_index])).toEqual([
      ["c", 1],
      ["a", 2],
      ["b", 3],
      ["d", 4],
      ["e", 5],
    ]);
  });

  it.each([
    [null, [3, 4], 3],
    [1, [3, 10005], 10006],
    [0, [3, 10005], 4],
  ])("inserts after %s of %j at %i", (after, orders, expected) => {
    expect(insertOrderIndex(orders.map((o, i) => step(String(i), o)), after)).toBe(expected);
  });
});

describe("step selection", () => {
  const shown = ["a", "b", "c", "d"];
  const state = (selected: string[], anchor: string | null): StepSelection => ({ selected: new Set(selected), anchor });
  it.each([
    ["selects the range to an unselected step", state(["a"], "a"), "a", "c", ["a", "b", "c"], "c"],
    ["deselects the range to a selected step", state(["a", "b", "c"], "c"), "c", "a", [], "a"],
    ["only moves the anchor for an unknown start", state(["d"], "x"), "x", "b", ["d"], "b"],
  ])("%s", (_name, before, start, target, selected, anchor) => {
    const after = toggleStepRange(before, shown, start, target);
    expect([[...after.selected], after.anchor]).toEqual([selected, anchor]);
  });

  it("drops ids no longer shown", () => {
    const after = keepShown(state(["a", "c"], "c"), ["a", "b"]);
    expect([[...after.selected], after.anchor]).toEqual([["a"], null]);
  });
});

describe("screenshot URLs", () => {
  it.each([
    ["/data/storage/", "/projects/g/images/1.png", undefined, "asset://localhost/%2Fdata%2Fstorage%2Fprojects%2Fg%2Fimages%2F1.png"],
    ["/data/storage", "projects/g/images/1.png", 1700000000000, "asset://localhost/%2Fdata%2Fstorage%2Fprojects%2Fg%2Fimages%2F1.png?t=1700000000000"],
    ["", "projects/g/images/1.png", undefined, null],
  ])("%s + %s", (root, path, cacheBuster, expected) => {
    startSimulatedCore();
    expect(imageUrlGetter(root)(path, cacheBuster)).toBe(expected);
  });
});
