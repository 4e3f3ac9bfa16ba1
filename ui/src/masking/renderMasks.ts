// Draws a screenshot with its masks onto a surface of the image's size.
import type { Mask, MaskRect, MaskTool } from "./maskGeometry";

// Blur keeps one pixel in eight in each direction, then spreads it back.
const BLUR_FACTOR = 8;
const OUTLINE_COLOURS: Record<MaskTool, string> = { redact: "#ef4444", blur: "#3b82f6" };

function blur(surface: HTMLCanvasElement, ctx: CanvasRenderingContext2D, rect: MaskRect): void {
  const small = document.createElement("canvas");
  small.width = Math.max(1, Math.round(rect.w / BLUR_FACTOR));
  small.height = Math.max(1, Math.round(rect.h / BLUR_FACTOR));
  const smallCtx = small.getContext("2d");
  if (!smallCtx) return;
  smallCtx.imageSmoothingEnabled = true;
  smallCtx.drawImage(surface, rect.x, rect.y, rect.w, rect.h, 0, 0, small.width, small.height);
  ctx.save();
  ctx.imageSmoothingEnabled = true;
  ctx.drawImage(small, 0, 0, small.width, small.height, rect.x, rect.y, rect.w, rect.h);
  ctx.restore();
}

export interface Outline {
  rect: MaskRect;
  tool: MaskTool;
  // The view's zoom, so the outline keeps its size on screen.
  zoom: number;
}

export function renderMasks(surface: HTMLCanvasElement, image: CanvasImageSource, masks: readonly Mask[], outline: Outline | null = null): void {
  const ctx = surface.getContext("2d");
  if (!ctx) return;
  ctx.clearRect(0, 0, surface.width, surface.height);
  ctx.drawImage(image, 0, 0, surface.width, surface.height);
  for (const mask of masks) {
    if (mask.type === "redact") {
      ctx.fillStyle = "#000000";
      ctx.fillRect(mask.x, mask.y, mask.w, mask.h);
    } else {
      blur(surface, ctx, mask);
    }
  }
  if (outline) {
    const { rect, tool, zoom } = outline;
    ctx.save();
    ctx.strokeStyle = OUTLINE_COLOURS[tool];
    ctx.lineWidth = 4 / zoom;
    ctx.setLineDash([5 / zoom, 5 / zoom]);
    ctx.strokeRect(rect.x, rect.y, rect.w, rect.h);
    ctx.restore();
  }
}

// The masked picture alone, full size, as the Base64 text of a PNG.
export function encodeMaskedPng(image: CanvasImageSource, width: number, height: number, masks: readonly Mask[]): string {
  const surface = document.createElement("canvas");
  surface.width = width;
  surface.height = height;
  renderMasks(surface, image, masks);
  const dataUrl = surface.toDataURL("image/png");
  return dataUrl.slice(dataUrl.indexOf(",") + 1);
}
