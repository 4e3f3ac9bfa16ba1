// Pixels of an image element's own picture, by image position, read back
// through a canvas.
import type { Locator } from "playwright-core";

export function imagePixels(img: Locator, points: [number, number][]): Promise<number[][]> {
  return img.evaluate((element: HTMLImageElement, at) => {
    const canvas = document.createElement("canvas");
    canvas.width = element.naturalWidth;
    canvas.height = element.naturalHeight;
    const ctx = canvas.getContext("2d")!;
    ctx.drawImage(element, 0, 0);
    return at.map(([x, y]) => Array.from(ctx.getImageData(x, y, 1, 1).data.slice(0, 3)));
  }, points);
}
