// The geometry of the screenshot frame. All positions are in frame units of
// the 1014 x 562 frame; the image pixel (px, py) shows at (x + px z, y + py z).
import type { Point } from "./viewerStep";

export const FRAME_W = 1014;
export const FRAME_H = 562;
export const ZOOM_MIN = 0.1;
export const ZOOM_MAX = 5;
export const ZOOM_STEP = 0.2;
// A screenshot this many pixels high opens at its natural size.
const DEFAULT_TARGET_HEIGHT = 1080;

export interface ImageSize {
  w: number;
  h: number;
}

export interface View {
  z: number;
  x: number;
  y: number;
}

function clampAxis(offset: number, scaled: number, frame: number): number {
  if (scaled > frame) return Math.min(0, Math.max(frame - scaled, offset));
  return (frame - scaled) / 2;
}

// A zoomed-in image always covers the frame; a smaller one is centred.
export function clampPan(z: number, x: number, y: number, size: ImageSize | null): Point {
  if (!size) return { x, y };
  return { x: clampAxis(x, size.w * z, FRAME_W), y: clampAxis(y, size.h * z, FRAME_H) };
}

export function clampZoom(z: number): number {
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, z));
}

// The first view of a screenshot: its click, if any, as near the centre as
// the image allows.
export function defaultFraming(size: ImageSize, click: Point | null): View {
  const z = DEFAULT_TARGET_HEIGHT / size.h;
  const x = click ? FRAME_W / 2 - click.x * z : (FRAME_W - size.w * z) / 2;
  const y = click ? FRAME_H / 2 - click.y * z : (FRAME_H - size.h * z) / 2;
  return { z, ...clampPan(z, x, y, size) };
}

// The view at a new zoom that keeps the anchor in place: the click point when
// there is one, else the image point under the frame's centre. Not clamped.
export function zoomAround(view: View, value: number, click: Point | null): View {
  const z = clampZoom(value);
  const screen = click ? { x: view.x + click.x * view.z, y: view.y + click.y * view.z } : { x: FRAME_W / 2, y: FRAME_H / 2 };
  const image = click ?? { x: (screen.x - view.x) / view.z, y: (screen.y - view.y) / view.z };
  return { z, x: screen.x - image.x * z, y: screen.y - image.y * z };
}
