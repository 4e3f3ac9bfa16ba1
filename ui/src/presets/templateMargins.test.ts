import { describe, expect, it } from "vitest";
import { clampTemplateMargins, draggedMargins } from "./templateMargins";
import { templatePreviewUrl } from "./templatePreviewUrl";
import { setBridgeForTests } from "../bridge/bridge";
import { SimulatedCore } from "../bridge/testing/simulatedCore";

describe("template margins", () => {
  it.each([
    [30, 20, 25, 15],
    [-5, 7.333, 0, 7.333],
    [12.5, 4, 12.5, 4],
    [Number.NaN, 16, 0, 15],
  ])("clamp header %s and footer %s to %s and %s", (h, f, header, footer) => {
    expect(clampTemplateMargins(h, f)).toEqual({ header, footer });
  });

  it.each([
    // line, pointer y, header, footer → header, footer
    ["header", 40, 10, 15, 25, 15],
    ["header", 40, 10, 10, 25, 10],
    ["header", 12.345, 0, 5, 12.345, 5],
    ["header", -20, 10, 5, 0, 5],
    ["footer", 10, 25, 5, 25, 15],
    ["footer", 95, 10, 0, 10, 5],
    ["footer", 130, 10, 8, 10, 0],
  ] as const)("dragging the %s line to %s%% with %s/%s gives %s/%s", (line, y, h, f, header, footer) => {
    expect(draggedMargins(line, y, h, f)).toEqual({ header, footer });
  });
});

describe("templatePreviewUrl", () => {
  it.each([
    ["/data/storage", "branding/export_preset_templates/a.png", 3, `asset://localhost/${encodeURIComponent("/data/storage/branding/export_preset_templates/a.png")}?t=3`],
    ["/data/storage/", "  branding/t.png ", 0, `asset://localhost/${encodeURIComponent("/data/storage/branding/t.png")}?t=0`],
    ["/data/storage", "   ", 1, ""],
    ["", "branding/t.png", 1, ""],
    // A template from another installation may name a web address: never loaded.
    ["/data/storage", "https://example.com/t.png?x=1", 2, ""],
    ["/data/storage", "HTTP://example.com/t.png", 2, ""],
  ])("root %j and path %j", (root, path, stamp, url) => {
    setBridgeForTests(new SimulatedCore().bridge());
    expect(templatePreviewUrl(root, path, stamp)).toBe(url);
  });
});
