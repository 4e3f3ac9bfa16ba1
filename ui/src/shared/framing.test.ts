import { describe, expect, it } from "vitest";
import { clampPan, defaultFraming, zoomAround } from "./framing";

const HD = { w: 1920, h: 1080 };

describe("defaultFraming", () => {
  it.each([
    ["a full-HD click near the corner: clamped as near the centre as it goes", HD, { x: 1800, y: 1000 }, { z: 1, x: -906, y: -518 }],
    ["a full-HD click in the middle: centred on it", HD, { x: 960, y: 540 }, { z: 1, x: 507 - 960, y: 281 - 540 }],
    ["a full-HD picture without a click: centred", HD, null, { z: 1, x: (1014 - 1920) / 2, y: (562 - 1080) / 2 }],
    ["4K opens at half size", { w: 3840, h: 2160 }, null, { z: 0.5, x: -453, y: -259 }],
    ["720p opens at one and a half", { w: 1280, h: 720 }, null, { z: 1.5, x: (1014 - 1920) / 2, y: (562 - 1080) / 2 }],
    ["a small picture is centred whatever the click", { w: 200, h: 1080 }, { x: 10, y: 10 }, { z: 1, x: 407, y: 0 }],
  ])("%s", (_name, size, click, expected) => {
    expect(defaultFraming(size, click)).toEqual(expected);
  });
});

describe("clampPan", () => {
  it.each([
    ["zoomed out to 0.2: centred", 0.2, 0, 0, { x: 315, y: 173 }],
    ["dragged past the left and top edges", 1, 50, 80, { x: 0, y: 0 }],
    ["dragged past the right and bottom edges", 1, -5000, -5000, { x: -906, y: -518 }],
    ["inside the limits: unchanged", 2, -1000, -600, { x: -1000, y: -600 }],
  ])("%s", (_name, z, x, y, expected) => {
    const point = clampPan(z, x, y, HD);
    expect([point.x, point.y]).toEqual([expect.closeTo(expected.x, 9), expect.closeTo(expected.y, 9)]);
  });

  it("passes the offset unchanged before the image size is known", () => {
    expect(clampPan(3, 1234, -99, null)).toEqual({ x: 1234, y: -99 });
  });
});

describe("zoomAround", () => {
  it.each([
    ["keeps the click point in place", { z: 1, x: -906, y: -518 }, 2, { x: 1800, y: 1000 }, { z: 2, x: -906 - 1800, y: -518 - 1000 }],
    ["keeps the frame's centre in place without a click", { z: 1, x: -453, y: -259 }, 0.5, null, { z: 0.5, x: 507 - 960 * 0.5, y: 281 - 540 * 0.5 }],
    ["holds the zoom at 5", { z: 4.9, x: 0, y: 0 }, 900, null, { z: 5, x: expect.any(Number), y: expect.any(Number) }],
    ["holds the zoom at 0.1", { z: 0.3, x: 0, y: 0 }, 0, null, { z: 0.1, x: expect.any(Number), y: expect.any(Number) }],
  ])("%s", (_name, view, value, click, expected) => {
    const next = zoomAround(view, value, click);
    expect(next).toEqual(expected);
    if (click) expect(next.x + click.x * next.z).toBeCloseTo(view.x + click.x * view.z);
  });
});
