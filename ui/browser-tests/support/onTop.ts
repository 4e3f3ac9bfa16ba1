// Whether the element is what the user sees and hits at its own middle:
// visible alone says nothing when a dialog or dimming layer lies over it.
import type { Locator } from "playwright-core";

export function onTop(locator: Locator): Promise<boolean> {
  return locator.evaluate((el) => {
    const r = el.getBoundingClientRect();
    const top = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
    return !!top && (top === el || el.contains(top));
  });
}
