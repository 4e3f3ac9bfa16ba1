// The page's confirmation dialog and toast stack in Chromium: focus, keys,
// backdrop, layout and the toasts' own timers (on the page's virtual clock).
import { beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { browserSession } from "./support/browserSession";
import { HARNESS_DIST } from "./support/paths";

const session = browserSession({ root: HARNESS_DIST });
let page: Page;

beforeEach(async () => {
  page = await session.openPage({ width: 1000, height: 700 });
  // The page's clock moves only when a test says so.
  await page.clock.install({ time: new Date("2026-06-01T12:00:00Z") });
  await session.goto();
  await page.getByRole("button", { name: "Delete guide" }).waitFor();
  await page.clock.pauseAt(new Date("2026-06-01T12:01:00Z"));
});

const record = () => page.evaluate(() => (window as unknown as { harness: Record<string, number> }).harness);
const focusedText = () => page.evaluate(() => (document.activeElement as HTMLElement | null)?.getAttribute("aria-label") ?? document.activeElement?.textContent);

async function openDialog(): Promise<void> {
  await page.getByRole("button", { name: "Delete guide" }).click();
  await page.getByRole("dialog", { name: "Delete guide?" }).waitFor();
  expect(await focusedText()).toBe("Delete");
}

describe("confirmation dialog", () => {
  it("closes on Escape and gives the focus back to its opener", async () => {
    await openDialog();
    await page.keyboard.press("Escape");
    await page.getByRole("dialog").waitFor({ state: "detached" });
    expect(await focusedText()).toBe("Delete guide");
    expect(await record()).toMatchObject({ cancelled: 1, confirmed: 0 });
  });

  it("takes an Enter pressed the moment it appears, before any frame is drawn", async () => {
    // The page's clock is paused, so no animation frame runs in between.
    await page.getByRole("button", { name: "Delete guide" }).click();
    await page.keyboard.press("Enter");
    await page.getByRole("dialog").waitFor({ state: "detached" });
    expect(await record()).toMatchObject({ cancelled: 0, confirmed: 1 });
  });

  it("confirms on Enter", async () => {
    await openDialog();
    await page.keyboard.press("Enter");
    await page.getByRole("dialog").waitFor({ state: "detached" });
    expect(await record()).toMatchObject({ cancelled: 0, confirmed: 1 });
  });

  it("keeps Tab inside in the order close, cancel, confirm", async () => {
    await openDialog();
    const order: (string | null | undefined)[] = [];
    for (let i = 0; i < 4; i++) {
      await page.keyboard.press("Tab");
      order.push(await focusedText());
    }
    expect(order).toEqual(["Close", "Cancel", "Delete", "Close"]);
    await page.keyboard.press("Shift+Tab");
    expect(await focusedText()).toBe("Delete");
  });

  it("keeps keys and scrolling from the page behind and closes on the dimmed area only", async () => {
    await openDialog();
    expect(await page.evaluate(() => document.body.style.overflow)).toBe("hidden");
    await page.keyboard.type("abc");
    expect((await record()).keysBehind).toBe(0);
    const panel = (await page.getByRole("dialog").boundingBox())!;
    await page.mouse.click(panel.x + 10, panel.y + panel.height / 2);
    expect(await page.getByRole("dialog").count()).toBe(1);
    const blur = await page.getByTestId("modal-backdrop").evaluate((el) => getComputedStyle(el).backdropFilter);
    expect(blur).toBe("blur(12px)");
    await page.mouse.click(5, 5);
    await page.getByRole("dialog").waitFor({ state: "detached" });
    expect(await record()).toMatchObject({ cancelled: 1 });
    expect(await page.evaluate(() => document.body.style.overflow)).toBe("");
  });
});

describe("toasts", () => {
  it("stack in the bottom-right corner, newest at the bottom, and leave after 6 s", async () => {
    for (let i = 0; i < 3; i++) {
      await page.getByRole("button", { name: "Show toast", exact: true }).click();
      await page.clock.runFor(1000);
    }
    const toasts = page.getByRole("status");
    expect(await toasts.allInnerTexts()).toEqual(["Toast 1", "Toast 2", "Toast 3"]);
    const boxes = await Promise.all([0, 1, 2].map(async (i) => (await toasts.nth(i).boundingBox())!));
    expect(boxes[1].y - (boxes[0].y + boxes[0].height)).toBeCloseTo(12, 0);
    const last = boxes[2];
    expect(1000 - (last.x + last.width)).toBeCloseTo(24, 0);
    expect(700 - (last.y + last.height)).toBeCloseTo(24, 0);
    expect(last.width).toBe(384);

    // Toast 1 was shown 3 s ago: 3 s more takes it away, the others follow a second apart.
    await page.clock.runFor(2900);
    expect(await toasts.count()).toBe(3);
    await page.clock.runFor(200);
    expect(await toasts.allInnerTexts()).toEqual(["Toast 2", "Toast 3"]);
    await page.clock.runFor(2000);
    expect(await toasts.count()).toBe(0);
  });

  it("keeps a toast without a time until its close button", async () => {
    await page.getByRole("button", { name: "Show lasting toast" }).click();
    await page.clock.runFor(60_000);
    expect(await page.getByRole("status").innerText()).toBe("Stays until closed");
    await page.getByRole("status").getByRole("button", { name: "Close" }).click();
    expect(await page.getByRole("status").count()).toBe(0);
  });

  it("narrows to the window less 32 px on a small window", async () => {
    await page.setViewportSize({ width: 360, height: 640 });
    await page.getByRole("button", { name: "Show toast", exact: true }).click();
    expect((await page.getByRole("status").boundingBox())!.width).toBe(328);
  });
});
