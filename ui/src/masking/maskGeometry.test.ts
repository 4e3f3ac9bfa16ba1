import { describe, expect, it } from "vitest";
import { isKeptMask, rectBetween } from "./maskGeometry";

const HD = { w: 1920, h: 1080 };

describe("mask rectangles", () => {
  it.each([
    ["drawn down and right", { x: 10, y: 20 }, { x: 110, y: 70 }, { x: 10, y: 20, w: 100, h: 50 }, true],
    ["drawn up and left", { x: 110, y: 70 }, { x: 10, y: 20 }, { x: 10, y: 20, w: 100, h: 50 }, true],
    ["2 x 50: dropped", { x: 10, y: 10 }, { x: 12, y: 60 }, { x: 10, y: 10, w: 2, h: 50 }, false],
    ["3 x 3: kept", { x: 10, y: 10 }, { x: 13, y: 13 }, { x: 10, y: 10, w: 3, h: 3 }, true],
    ["ending beyond the image: cut at its edge", { x: 1800, y: 1000 }, { x: 2500, y: 1300 }, { x: 1800, y: 1000, w: 120, h: 80 }, true],
    ["ending above and left of it: cut at 0", { x: 50, y: 40 }, { x: -300, y: -20 }, { x: 0, y: 0, w: 50, h: 40 }, true],
    ["starting outside: the start is kept", { x: -30, y: 10 }, { x: 20, y: 40 }, { x: -30, y: 10, w: 50, h: 30 }, true],
  ])("%s", (_name, start, pointer, rect, kept) => {
    const result = rectBetween(start, pointer, HD);
    expect(result).toEqual(rect);
    expect(isKeptMask(result)).toBe(kept);
  });
});
