// Waits until the page has drawn `count` more frames: a signal of the page's
// own that the work it scheduled for the next frames has run.
import type { Page } from "playwright-core";

export function animationFrames(page: Page, count: number): Promise<void> {
  return page.evaluate(
    (n) =>
      new Promise<void>((resolve) => {
        const next = (left: number) => (left === 0 ? resolve() : requestAnimationFrame(() => next(left - 1)));
        next(n);
      }),
    count,
  );
}
