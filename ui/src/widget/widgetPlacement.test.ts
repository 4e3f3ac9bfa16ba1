import { describe, expect, it } from "vitest";
import { readMonitor, widgetPosition } from "./widgetPlacement";

describe("widgetPosition", () => {
  it.each([
    [{ x: 0, y: 0, width: 1920, height: 1080, scaleFactor: 1 }, { x: 1640, y: 980 }],
    [{ x: 0, y: 0, width: 2880, height: 1620, scaleFactor: 1.5 }, { x: 1640, y: 980 }],
    [{ x: 0, y: 0, width: 1920, height: 1080, scaleFactor: 1.25 }, { x: 1256, y: 764 }],
    // A primary monitor right of another one: its own bounds count.
    [{ x: 2560, y: 0, width: 1920, height: 1200, scaleFactor: 2 }, { x: 1280 + 960 - 280, y: 600 - 100 }],
  ])("puts the widget on %j at %j", (monitor, expected) => {
    expect(widgetPosition(monitor)).toEqual(expected);
  });
});

describe("readMonitor", () => {
  it("takes none as none and refuses a description it cannot use", () => {
    expect(readMonitor(null)).toBeNull();
    expect(() => readMonitor({ x: 0, y: 0, width: 1920, height: 1080, scaleFactor: 0 })).toThrow(/Unreadable monitor/);
    expect(() => readMonitor({ x: 0, y: 0, width: "1920", height: 1080, scaleFactor: 1 })).toThrow(/Unreadable monitor/);
  });
});
