// Keys stay with the field they were typed into. The desktop's web view hands
// the page a mouse press ahead of keys typed before it while the page is
// busy; Chromium is told each key's own time here, so a key reaches the page
// after the click that followed it, as it does there.
import { beforeEach, describe, expect, it } from "vitest";
import type { CDPSession, Page } from "playwright-core";
import { SimulatedCore } from "../src/bridge/testing/simulatedCore";
import { browserSession } from "./support/browserSession";

const session = browserSession();
let page: Page;
let core: SimulatedCore;
let cdp: CDPSession;

beforeEach(async () => {
  core = new SimulatedCore();
  page = await session.openPage({ width: 1280, height: 900 }, core);
  cdp = await page.context().newCDPSession(page);
});

const main = () => page.getByRole("main");
const title = "Walk over real programs";

async function openGuide(steps: number) {
  const guide = core.guides.addGuide({ title: "Walk" });
  for (let i = 1; i <= steps; i++) core.guides.addStep(guide.id, { instruction_raw: `Step ${i}`, image_path: "NONE" });
  await session.openMainWindow();
  // The time of the last mouse press and click, in the page's own clock.
  await page.evaluate(() => {
    const w = window as unknown as { pressedAt: number };
    window.addEventListener("mousedown", (event) => (w.pressedAt = event.timeStamp), true);
  });
  await main().locator("tbody tr", { hasText: "Walk" }).first().click();
  await main().getByRole("heading", { level: 1, name: "Walk" }).waitFor();
  return guide;
}

// Keys typed from `at` on (ms since the epoch), a millisecond apart.
async function typeAt(text: string, at: number): Promise<void> {
  for (const [i, char] of [...text].entries()) {
    const timestamp = (at + i) / 1000;
    await cdp.send("Input.dispatchKeyEvent", { type: "keyDown", key: char, text: char, unmodifiedText: char, timestamp });
    await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", key: char, timestamp });
  }
}

// Keys with the time they were typed at: `before` ms before the last press.
async function typeTypedBefore(text: string, before: number): Promise<void> {
  const { origin, pressedAt } = await page.evaluate(() => ({
    origin: performance.timeOrigin,
    pressedAt: (window as unknown as { pressedAt: number }).pressedAt,
  }));
  await typeAt(text, origin + pressedAt - before);
}

async function pressTypedBefore(key: string, code: number, before: number): Promise<void> {
  const { origin, pressedAt } = await page.evaluate(() => ({
    origin: performance.timeOrigin,
    pressedAt: (window as unknown as { pressedAt: number }).pressedAt,
  }));
  const timestamp = (origin + pressedAt - before) / 1000;
  await cdp.send("Input.dispatchKeyEvent", { type: "rawKeyDown", key, code: key, windowsVirtualKeyCode: code, timestamp });
  await cdp.send("Input.dispatchKeyEvent", { type: "keyUp", key, code: key, windowsVirtualKeyCode: code, timestamp });
}

const storedTitle = (id: string) => core.guides.guides().find((g) => g.id === id)?.title;
const storedInstruction = (id: string, index: number) => core.guides.stepsOf(id)[index]?.instruction_edited ?? null;

describe("keys typed before a click that reach the page after it", () => {
  it("go into the title they were typed into, not into the step the click opened", async () => {
    const guide = await openGuide(3);
    await main().getByRole("heading", { level: 1, name: "Walk" }).click();
    await page.keyboard.type("Walk o");
    // The click into step 1's heading comes first, then the rest of the title and its Enter.
    await main().getByRole("article").first().getByRole("heading", { name: "Step 1" }).click();
    await typeTypedBefore("ver real programs", 40);
    await pressTypedBefore("Enter", 13, 20);
    await page.keyboard.type("Sign in");
    const stepField = main().getByRole("article").first().getByRole("textbox");
    expect(await stepField.inputValue()).toBe("Sign in");
    await expect.poll(() => storedTitle(guide.id)).toBe(title);
    await stepField.press("Enter");
    await expect.poll(() => storedInstruction(guide.id, 0)).toBe("Sign in");
    await main().getByRole("heading", { level: 1, name: title }).waitFor();
  });

  it("edit the field's text where its caret was: a selection they replace, Backspace, the arrows", async () => {
    const guide = await openGuide(2);
    await main().getByRole("heading", { level: 1, name: "Walk" }).click();
    // The title opens selected: the first late key replaces it whole.
    await main().getByRole("article").first().getByRole("heading", { name: "Step 1" }).click();
    await typeTypedBefore("Expensez", 60);
    await pressTypedBefore("Backspace", 8, 30);
    await typeTypedBefore("s", 25);
    await pressTypedBefore("Home", 36, 20);
    await typeTypedBefore("My ", 15);
    await expect.poll(() => storedTitle(guide.id)).toBe("My Expenses");
    expect(await main().getByRole("article").first().getByRole("textbox").inputValue()).toBe("Step 1");
  });

  it("typed just after a press that reach the page before its release go into the field the click opens", async () => {
    const guide = await openGuide(2);
    await main().getByRole("heading", { level: 1, name: "Walk" }).click();
    await page.keyboard.type("Walk over real programs");
    const box = (await main().getByRole("article").first().getByRole("heading", { name: "Step 1" }).boundingBox())!;
    const at = { x: box.x + 10, y: box.y + box.height / 2 };
    await cdp.send("Input.dispatchMouseEvent", { type: "mouseMoved", ...at });
    await cdp.send("Input.dispatchMouseEvent", { type: "mousePressed", ...at, button: "left", clickCount: 1 });
    await typeTypedBefore("Si", -5);
    await cdp.send("Input.dispatchMouseEvent", { type: "mouseReleased", ...at, button: "left", clickCount: 1 });
    await page.keyboard.type("gn in");
    const stepField = main().getByRole("article").first().getByRole("textbox");
    await expect.poll(() => stepField.inputValue()).toBe("Sign in");
    await expect.poll(() => storedTitle(guide.id)).toBe(title);
  });

  it("typed just after a click that reach the page before its press go into the field the click opens", async () => {
    const guide = await openGuide(2);
    await main().getByRole("heading", { level: 1, name: "Walk" }).click();
    await page.keyboard.type(title);
    await page.keyboard.press("Enter");
    await main().getByRole("heading", { level: 1, name: title }).waitFor();
    const box = (await main().getByRole("article").first().getByRole("heading", { name: "Step 1" }).boundingBox())!;
    const at = { x: box.x + 10, y: box.y + box.height / 2 };
    await cdp.send("Input.dispatchMouseEvent", { type: "mouseMoved", ...at });
    // The press is stamped first and reaches the page last.
    const now = await page.evaluate(() => performance.timeOrigin + performance.now());
    await typeAt("Si", now + 30);
    const timestamp = (now + 10) / 1000;
    await cdp.send("Input.dispatchMouseEvent", { type: "mousePressed", ...at, button: "left", clickCount: 1, timestamp });
    await cdp.send("Input.dispatchMouseEvent", { type: "mouseReleased", ...at, button: "left", clickCount: 1, timestamp });
    await page.keyboard.type("gn in");
    const stepField = main().getByRole("article").first().getByRole("textbox");
    await expect.poll(() => stepField.inputValue()).toBe("Sign in");
    expect(storedTitle(guide.id)).toBe(title);
  });

  it("drop Escape's text: the title goes back to what it was when its field opened", async () => {
    const guide = await openGuide(2);
    await main().getByRole("heading", { level: 1, name: "Walk" }).click();
    await page.keyboard.type("Walk o");
    await main().getByRole("article").first().getByRole("heading", { name: "Step 1" }).click();
    // Leaving the field stored "Walk o"; the Escape typed before the click takes it back.
    await expect.poll(() => storedTitle(guide.id)).toBe("Walk o");
    await typeTypedBefore("ver", 30);
    await pressTypedBefore("Escape", 27, 20);
    await expect.poll(() => storedTitle(guide.id)).toBe("Walk");
    expect(await main().getByRole("article").first().getByRole("textbox").inputValue()).toBe("Step 1");
  });
});
