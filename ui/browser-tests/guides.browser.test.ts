// The built page in Chromium with a simulated core: the dashboard of the
// user's guides and the guide editor with its step list.
import { beforeEach, describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { SimulatedCore } from "../src/bridge/testing/simulatedCore";
import type { Project } from "../src/records/project";
import { browserSession } from "./support/browserSession";
import { animationFrames } from "./support/animationFrames";
import { onTop } from "./support/onTop";

const session = browserSession();
let page: Page;
let core: SimulatedCore;

beforeEach(async () => {
  core = new SimulatedCore();
  page = await session.openPage({ width: 1280, height: 900 }, core);
});

const open = () => session.openMainWindow();

// Guides added oldest first; the dashboard lists the newest first.
function addGuides(titles: string[]): Project[] {
  return titles.map((title) => core.guides.addGuide({ title }));
}

const main = () => page.getByRole("main");
const bodyRows = () => main().locator("tbody tr");
const rowTitles = () => bodyRows().locator("td:nth-child(2) span:first-child").allInnerTexts();
const selectedTitles = () => main().locator('tbody tr[aria-selected="true"] td:nth-child(2) span:first-child').allInnerTexts();
const focusedTitle = async () => {
  const focused = main().locator("tbody tr[data-focused] td:nth-child(2) span:first-child");
  return (await focused.count()) === 0 ? null : focused.innerText();
};
const toasts = () => page.getByTestId("toast-viewport").getByRole("status");
const cardHeadings = () => main().getByRole("article").locator("h3").allInnerTexts();
const cardBadges = () => main().getByRole("article").getByTestId("step-badge").allInnerTexts();
const stepList = () => main().getByRole("region", { name: /^(Steps|Stappen)$/ });
const handleOf = (text: string): Locator => stepList().locator(`[aria-roledescription="movable step"][aria-label='${text}']`);

describe("dashboard", () => {
  it("shows the empty library and creates a guide from Create New Guide, opening the editor", async () => {
    await open();
    await main().getByText('No guides yet. Click "New Guide" to start!').waitFor();
    await main().getByRole("button", { name: "New Guide" }).click();
    const dialog = page.getByRole("dialog", { name: "Create New Guide" });
    const title = dialog.getByRole("textbox", { name: "Title" });
    expect(await title.getAttribute("placeholder")).toBe("e.g., Onboarding New Users");
    await expect.poll(() => title.evaluate((el) => el === document.activeElement)).toBe(true);
    await title.fill("   ");
    await title.press("Enter");
    await toasts().filter({ hasText: "Title is required" }).waitFor();
    // Above the dialog's dimmed backdrop, not under it.
    expect(await onTop(toasts().filter({ hasText: "Title is required" }))).toBe(true);
    expect(core.callsOf("create_project")).toEqual([]);

    await title.fill("Onboarding new users");
    await dialog.getByRole("textbox", { name: "Description (Optional)" }).fill("First day at work");
    await title.press("Enter");
    await main().getByRole("heading", { level: 1, name: "Onboarding new users" }).waitFor();
    expect(await main().getAttribute("data-screen")).toBe("guide");
    await main().getByText("No steps recorded yet.").waitFor();
    expect(await main().getByRole("button", { name: "Start Capture" }).isVisible()).toBe(true);
    expect(core.callsOf("create_project")).toEqual([{ title: "Onboarding new users", description: "First day at work", libraryId: "local" }]);
    await page.getByRole("banner").getByText("Onboarding new users").waitFor();
  });

  it("makes one guide of a double Enter and a click on Create before the core answers", async () => {
    await open();
    const answer = core.holdNext("create_project");
    await main().getByRole("button", { name: "New Guide" }).click();
    const dialog = page.getByRole("dialog", { name: "Create New Guide" });
    const title = dialog.getByRole("textbox", { name: "Title" });
    await title.fill("Expense claims");
    await title.press("Enter");
    await title.press("Enter");
    await dialog.getByRole("button", { name: "Create" }).click();
    await expect.poll(() => core.callsOf("create_project").length).toBe(1);
    answer();
    await main().getByRole("heading", { level: 1, name: "Expense claims" }).waitFor();
    expect(core.callsOf("create_project")).toHaveLength(1);
  });

  it("searches with a message for no match and Clear search, and sorts by a column", async () => {
    addGuides(["beta", "Alpha", "gamma"]);
    await open();
    await bodyRows().first().waitFor();
    const search = main().getByRole("searchbox", { name: "Search guides..." });
    await search.fill("zzz");
    await main().getByText('No guides match your search "zzz".').waitFor();
    await main().getByRole("button", { name: "Clear search" }).click();
    expect(await search.inputValue()).toBe("");
    expect(await rowTitles()).toEqual(["gamma", "Alpha", "beta"]);

    const header = main().getByRole("button", { name: "Guide Name" });
    await header.click();
    expect(await rowTitles()).toEqual(["gamma", "beta", "Alpha"]);
    await header.click();
    expect(await rowTitles()).toEqual(["Alpha", "beta", "gamma"]);
    expect(await main().getByRole("columnheader", { name: "Guide Name" }).getAttribute("aria-sort")).toBe("ascending");
    // The header row stays at the top while the table scrolls.
    expect(await main().locator("thead").evaluate((el) => getComputedStyle(el).position)).toBe("sticky");
  });

  it("selects Shift-click ranges and deletes the selection after confirming", async () => {
    addGuides(["e", "d", "c", "b", "a"]);
    await open();
    await bodyRows().first().waitFor();
    await main().getByRole("button", { name: "Select b", exact: true }).click();
    await main().getByRole("button", { name: "Select d", exact: true }).click({ modifiers: ["Shift"] });
    expect(await selectedTitles()).toEqual(["b", "c", "d"]);
    const toolbar = main().getByRole("toolbar", { name: "3 Selected" });
    await toolbar.waitFor();
    // Each action shows the selection's size, in the toolbar's order.
    expect(await toolbar.locator("button:not([aria-label])").allInnerTexts()).toEqual(["Bulk export\n3", "Delete selected\n3"]);
    await main().getByRole("button", { name: "Select b", exact: true }).click({ modifiers: ["Shift"] });
    expect(await selectedTitles()).toEqual([]);

    await main().getByRole("button", { name: "Select a", exact: true }).click();
    await main().getByRole("button", { name: "Select c", exact: true }).click({ modifiers: ["Shift"] });
    await main().getByRole("button", { name: /Delete selected/ }).click();
    const dialog = page.getByRole("dialog", { name: "Delete selected guides?" });
    await dialog.getByText("You are about to delete 3 guides.").waitFor();
    await dialog.getByRole("button", { name: "Delete", exact: true }).click();
    await expect.poll(rowTitles).toEqual(["d", "e"]);
    expect(core.guides.guides().map((g) => g.title)).toEqual(["d", "e"]);
  });

  it("follows the keyboard map: arrows, Home and End with Shift, Escape, Delete and Enter", async () => {
    addGuides(["d", "c", "b", "a"]);
    await open();
    await bodyRows().first().waitFor();
    await page.keyboard.press("ArrowUp");
    expect(await focusedTitle()).toBe("d");
    await page.keyboard.press("ArrowDown");
    expect(await focusedTitle()).toBe("d");
    await page.keyboard.press("Home");
    await page.keyboard.press("Shift+ArrowDown");
    await page.keyboard.press("Shift+End");
    expect([await focusedTitle(), await selectedTitles()]).toEqual(["d", ["a", "b", "c", "d"]]);
    await page.keyboard.press("Escape");
    expect([await focusedTitle(), await selectedTitles()]).toEqual([null, []]);

    await page.keyboard.press("End");
    await page.keyboard.press("Delete");
    const confirm = page.getByRole("dialog", { name: "Delete Guide" });
    await confirm.getByText('Are you sure you want to delete "d"?').waitFor();
    await confirm.getByRole("button", { name: "Keep Guide" }).click();
    await confirm.waitFor({ state: "detached" });
    await page.keyboard.press("Delete");
    await page.getByRole("dialog", { name: "Delete Guide" }).getByRole("button", { name: "Delete Guide" }).click();
    await expect.poll(rowTitles).toEqual(["a", "b", "c"]);

    await page.keyboard.press("Home");
    await page.keyboard.press("Enter");
    await main().getByRole("heading", { level: 1, name: "a" }).waitFor();
  });
});

describe("guide editor", () => {
  function guideWithSteps(instructions: string[]): Project {
    const guide = core.guides.addGuide({ title: "Expenses" });
    for (const instruction_raw of instructions) core.guides.addStep(guide.id, { instruction_raw, image_path: "NONE" });
    return guide;
  }

  async function openEditor(title = "Expenses"): Promise<void> {
    await main().locator("tbody tr", { hasText: title }).first().click();
    await main().getByRole("heading", { level: 1, name: title }).waitFor();
  }

  it("edits the title and the description", async () => {
    const guide = guideWithSteps([]);
    await open();
    await openEditor();
    await main().getByRole("heading", { level: 1, name: "Expenses" }).click();
    const field = main().getByRole("textbox");
    await field.fill("Expense claims");
    await field.press("Enter");
    await main().getByRole("heading", { level: 1, name: "Expense claims" }).waitFor();
    await page.getByRole("banner").getByText("Expense claims").waitFor();

    await main().getByText("Click to add process description...").click();
    const area = main().getByRole("textbox");
    await area.fill("Line one");
    await area.press("Shift+Enter");
    await area.press("Enter");
    await area.pressSequentially("Line two");
    await area.press("Control+Enter");
    await main().getByText(/Line one/).waitFor();
    expect(core.guides.guides().find((g) => g.id === guide.id)).toMatchObject({ title: "Expense claims", description: "Line one\n\nLine two" });
  });

  it("inserts New information and New step, numbered 1, i, 2", async () => {
    guideWithSteps(['Click on: "OK"']);
    await open();
    await openEditor();
    const insert = main().getByRole("button", { name: "Insert Step" });
    await insert.nth(1).click();
    await main().getByRole("menuitem", { name: "Information" }).click();
    await expect.poll(cardHeadings).toEqual(['Click on: "OK"', "New information"]);
    await main().getByRole("button", { name: "Insert Step" }).nth(2).click();
    await main().getByRole("menuitem", { name: "Step" }).click();
    await expect.poll(cardHeadings).toEqual(['Click on: "OK"', "New information", "New step"]);
    expect(await cardBadges()).toEqual(["1", "", "2"]);
    expect(await stepList().locator("li").allInnerTexts()).toEqual(['1\nClick on: "OK"', "i\nNew information", "2\nNew step"]);
  });

  describe("a new step at the end of a long guide", () => {
    const many = Array.from({ length: 14 }, (_, i) => `Step ${i + 1}`);
    const column = () => main().getByTestId("step-cards");
    // The new card's middle lies inside the column's visible part.
    const newCardInView = async () => {
      const card = main().getByRole("article").filter({ hasText: "New step" });
      if ((await card.count()) === 0) return false;
      const [box, view] = [await card.boundingBox(), await column().boundingBox()];
      return !!box && !!view && box.y + box.height / 2 > view.y && box.y + box.height / 2 < view.y + view.height;
    };
    // The steps in the list's order (the column draws only the cards near the view).
    const listed = async () => (await stepList().locator("li").allInnerTexts()).map((row) => row.split("\n").at(-1));
    it("is shown and scrolled to at once, before the reload of the steps ends", async () => {
      guideWithSteps(many);
      await open();
      await openEditor();
      // Scrolled down to the last card, as the user would to reach its insert button.
      await column().evaluate((el) => el.scrollTo({ top: el.scrollHeight }));
      await main().getByRole("article").filter({ hasText: "Step 14" }).waitFor();
      const releaseReload = core.holdNext("get_steps");
      await main().getByRole("button", { name: "Insert Step" }).last().click();
      await main().getByRole("menuitem", { name: "Step" }).click();
      await expect.poll(newCardInView).toBe(true);
      expect(await listed()).toEqual([...many, "New step"]);
      expect(core.callsOf("get_steps")).toHaveLength(2);
      releaseReload();
      await expect.poll(() => core.callsOf("get_steps").length).toBe(2);
      expect(await listed()).toEqual([...many, "New step"]);
    });

    it("waits with the scroll while the user holds a mouse button down", async () => {
      guideWithSteps(many);
      await open();
      await openEditor();
      const answer = core.holdNext("insert_empty_step");
      await main().getByRole("button", { name: "Insert Step" }).last().click();
      await main().getByRole("menuitem", { name: "Step" }).click();
      // The user presses on the column's empty right edge, then the answer comes.
      const view = (await column().boundingBox())!;
      await page.mouse.move(view.x + view.width - 3, view.y + view.height / 2);
      await page.mouse.down();
      const before = await column().evaluate((el) => el.scrollTop);
      answer();
      // The new step is the active one; a few frames on, nothing has moved.
      await stepList().locator("li[data-active]", { hasText: "New step" }).waitFor();
      await animationFrames(page, 3);
      expect(await column().evaluate((el) => el.scrollTop)).toBe(before);
      await page.mouse.up();
      await expect.poll(newCardInView).toBe(true);
    });
  });

  describe("a guide of a thousand steps", () => {
    const thousand = Array.from({ length: 1000 }, (_, i) => `Step ${i + 1}`);
    const activeText = () => stepList().locator("li[data-active]").innerText();
    const activeCard = () => main().locator("article[data-active]").getAttribute("aria-label");
    const card = (text: string) => main().locator(`article[aria-label='${text}']`);
    const column = () => main().getByTestId("step-cards");
    const storedOrder = (id: string) => core.guides.stepsOf(id).map((step) => step.instruction_raw);
    // The card's middle lies inside the column's visible part.
    const inView = async (text: string) => {
      if ((await card(text).count()) === 0) return false;
      const [box, view] = [await card(text).boundingBox(), await column().boundingBox()];
      return !!box && !!view && box.y + box.height / 2 > view.y && box.y + box.height / 2 < view.y + view.height;
    };
    // A smooth scroll across a thousand cards takes seconds on a busy machine.
    const scrolling = { timeout: 30_000 };
    // Reads `read` until it gives the same, not null, over a few frames
    // running (what it reads has come to rest), and gives that reading.
    const atRest = async <T>(read: () => Promise<T | null>): Promise<T> => {
      let last: T | null = null;
      await expect
        .poll(async () => {
          const now = await read();
          const still = last !== null && now !== null && JSON.stringify(now) === JSON.stringify(last);
          last = now;
          if (!still) await animationFrames(page, 3);
          return still;
        }, scrolling)
        .toBe(true);
      return last!;
    };

    it("draws only what is in view, goes to its ends by key, and reorders and inserts as a short one does", async () => {
      const guide = guideWithSteps(thousand);
      await open();
      await openEditor();
      expect(await stepList().locator("li").count()).toBeLessThan(100);
      expect(await main().getByRole("article").count()).toBeLessThan(60);
      expect(await stepList().getByText("1000 steps").count()).toBe(1);

      // End and Home with the pointer resting over the cards: the cards the
      // column scrolls under it take nothing from the step gone to, which is
      // the active one once the column has come to rest with its card shown.
      const view = (await column().boundingBox())!;
      await page.mouse.move(view.x + view.width / 2, view.y + view.height / 2);
      for (const [key, step] of [
        ["End", "Step 1000"],
        ["Home", "Step 1"],
      ]) {
        await page.keyboard.press(key);
        await expect.poll(() => inView(step), scrolling).toBe(true);
        await atRest(() => column().evaluate((el) => el.scrollTop));
        expect([await activeText(), await activeCard()]).toEqual([`${step.slice(5)}\n${step}`, step]);
        expect(await inView(step)).toBe(true);
      }
      // The pointer moved onto another card makes its step the active one.
      const header = (await main().locator("header").first().boundingBox())!;
      await page.mouse.move(header.x + 2, header.y + 2);
      const second = (await card("Step 2").boundingBox())!;
      await page.mouse.move(second.x + second.width / 2, second.y + second.height / 2, { steps: 4 });
      await expect.poll(activeText).toBe("2\nStep 2");

      // The third row dragged onto the first, once the list has drawn it
      // and come to rest at its top.
      await handleOf("Step 3").waitFor();
      const from = await atRest(() => handleOf("Step 3").boundingBox());
      const to = (await stepList().locator("li").first().boundingBox())!;
      await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
      await page.mouse.down();
      await page.mouse.move(from.x + from.width / 2, to.y + 2, { steps: 12 });
      // Dropped once the list, which measures a thousand rows as the drag
      // starts, has it over the first place.
      await expect.poll(() => page.locator('[role="status"]').allInnerTexts()).toContain("The step is now at position 1.");
      await page.mouse.up();
      await expect.poll(() => storedOrder(guide.id).slice(0, 4)).toEqual(["Step 3", "Step 1", "Step 2", "Step 4"]);
      expect(storedOrder(guide.id)).toHaveLength(1000);

      // A step inserted after the first card lands second.
      await main().getByRole("button", { name: "Insert Step" }).nth(1).click();
      await main().getByRole("menuitem", { name: "Step" }).click();
      await expect.poll(() => storedOrder(guide.id).slice(0, 3)).toEqual(["Step 3", "New step", "Step 1"]);
      await expect.poll(activeText).toBe("2\nNew step");
      expect(storedOrder(guide.id)).toHaveLength(1001);
    });
  });

  it("reorders by dragging and by keyboard and keeps the order after a reload", async () => {
    guideWithSteps(["First", "Second", "Third"]);
    await open();
    await openEditor();
    // Drag the third row onto the first.
    const from = (await handleOf("Third").boundingBox())!;
    const to = (await stepList().locator("li").first().boundingBox())!;
    await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
    await page.mouse.down();
    await page.mouse.move(from.x + from.width / 2, to.y + 2, { steps: 12 });
    await page.mouse.up();
    await expect.poll(cardHeadings).toEqual(["Third", "First", "Second"]);
    await expect.poll(() => core.callsOf("update_step_order").length).toBe(1);

    // Pick "Third" up with Space, move it down one place, drop it with Space.
    await handleOf("Third").focus();
    await page.keyboard.press("Space");
    // The list takes the arrow keys only once it has measured the steps and
    // announced the starting place.
    const announced = () => page.locator('[role="status"]').allInnerTexts();
    await expect.poll(announced).toContain("The step is now at position 1.");
    // The sensor starts listening for keys one task after the pick-up.
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
    const activeRow = () => stepList().locator("li[data-active]").evaluateAll((rows) => rows.map((row) => row.id));
    const activeBefore = await activeRow();
    await page.keyboard.press("ArrowDown");
    // Drop only once the list has announced the new place.
    await expect
      .poll(announced)
      .toContain("The step is now at position 2.");
    await page.keyboard.press("Space");
    await expect.poll(cardHeadings).toEqual(["First", "Third", "Second"]);
    await expect.poll(() => core.callsOf("update_step_order").length).toBe(2);
    // The arrow moved the dragged row only, not the editor's active step.
    expect(await activeRow()).toEqual(activeBefore);

    await page.reload();
    await openEditor();
    expect(await cardHeadings()).toEqual(["First", "Third", "Second"]);
  });

  it("deletes a step after confirmation and renumbers the rest", async () => {
    guideWithSteps(["First", "Second", "Third"]);
    await open();
    await openEditor();
    const second = main().getByRole("article").nth(1);
    await second.hover();
    await second.getByRole("button", { name: "Delete step" }).click();
    const dialog = page.getByRole("dialog", { name: "Delete Step" });
    await dialog.getByText("Are you sure you want to delete this step?").waitFor();
    await dialog.getByRole("button", { name: "Delete", exact: true }).click();
    await expect.poll(cardHeadings).toEqual(["First", "Third"]);
    expect(await cardBadges()).toEqual(["1", "2"]);
  });

  it('reads a recorded step Click on: "OK" as Klik op: "OK" in Dutch', async () => {
    core.settings.set("app_locale", "nl");
    guideWithSteps(['Click on: "OK"', "New step"]);
    await open();
    await openEditor();
    expect(await cardHeadings()).toEqual(['Klik op: "OK"', "Nieuwe stap"]);
    expect(await stepList().locator("li").first().innerText()).toBe('1\nKlik op: "OK"');
    await main().getByRole("button", { name: "Opname starten" }).waitFor();
  });
});
