// Mask rectangles, in the screenshot's own pixels.
export type MaskTool = "redact" | "blur";

export interface MaskRect {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface Mask extends MaskRect {
  type: MaskTool;
}

// Rectangles this small or smaller are slips of the hand, not masks.
const MIN_SIDE = 2;

// The rectangle between the start corner and the pointer, the pointer held
// inside the image.
export function rectBetween(start: { x: number; y: number }, pointer: { x: number; y: number }, size: { w: number; h: number }): MaskRect {
  const px = Math.min(size.w, Math.max(0, pointer.x));
  const py = Math.min(size.h, Math.max(0, pointer.y));
  return {
    x: Math.min(start.x, px),
    y: Math.min(start.y, py),
    w: Math.abs(px - start.x),
    h: Math.abs(py - start.y),
  };
}

export function isKeptMask(rect: MaskRect): boolean {
  return rect.w > MIN_SIDE && rect.h > MIN_SIDE;
}
