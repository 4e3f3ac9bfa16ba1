// The texts under `root` that do not fit their box (cut with an ellipsis or
// clipped), once the page's fonts have loaded: each as its text.
import type { Locator } from "playwright-core";

export async function cutTexts(root: Locator): Promise<string[]> {
  await root.page().evaluate(() => document.fonts.ready.then(() => undefined));
  return root.evaluate((el) =>
    [el, ...el.querySelectorAll("*")]
      .filter((node): node is HTMLElement => node instanceof HTMLElement)
      .filter((node) => [...node.childNodes].some((child) => child.nodeType === Node.TEXT_NODE && child.textContent!.trim() !== ""))
      .filter((node) => node.scrollWidth > node.clientWidth)
      .map((node) => node.textContent!.trim()),
  );
}
