import { describe, expect, it } from "vitest";
import { EMPTY_SELECTION, selectRange, toggleAllVisible, toggleKey, withoutKeys, type GuideSelection } from "./guideSelection";

const visible = ["a", "b", "c", "d", "e"];
const state = (selected: string[], anchor: string | null = null): GuideSelection => ({ selected: new Set(selected), anchor, focused: anchor });
const keys = (s: GuideSelection) => [...s.selected];

describe("guide selection", () => {
  it("toggles one key and makes it anchor and focus", () => {
    const on = toggleKey(EMPTY_SELECTION, "b");
    expect([keys(on), on.anchor, on.focused]).toEqual([["b"], "b", "b"]);
    const off = toggleKey(on, "b");
    expect([keys(off), off.anchor]).toEqual([[], "b"]);
  });

  it.each([
    ["selects from the anchor to an unselected key", state(["b"], "b"), "b", "d", ["b", "c", "d"]],
    ["selects upwards as well", state(["d"], "d"), "d", "b", ["d", "b", "c"]],
    ["deselects the range when the target was selected", state(["b", "c", "d"], "b"), "b", "d", []],
    ["keeps keys outside the range", state(["a", "e", "c"], "c"), "c", "d", ["a", "e", "c", "d"]],
    ["changes only anchor and focus when an end is hidden", state(["a"], "x"), "x", "c", ["a"]],
  ])("%s", (_name, before, from, to, expected) => {
    const after = selectRange(before, visible, from, to);
    expect(keys(after)).toEqual(expected);
    expect([after.anchor, after.focused]).toEqual([to, to]);
  });

  it("selects all visible keys, then removes only those, keeping hidden ones", () => {
    const all = toggleAllVisible(state(["hidden"]), ["a", "b"]);
    expect([keys(all), all.anchor]).toEqual([["hidden", "a", "b"], "b"]);
    const none = toggleAllVisible(all, ["a", "b"]);
    expect([keys(none), none.anchor]).toEqual([["hidden"], null]);
  });

  it("drops removed keys and an anchor among them", () => {
    const after = withoutKeys(state(["a", "b", "c"], "b"), ["b", "c"]);
    expect([keys(after), after.anchor]).toEqual([["a"], null]);
  });
});
