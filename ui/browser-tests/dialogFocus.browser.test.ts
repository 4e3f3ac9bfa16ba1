// Every dialog of the page keeps the keyboard after a click on its own text:
// the focus stays in (or comes back to) the dialog, Tab moves from one of
// its controls to the next without leaving it, and Escape closes it.
import { beforeEach, describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { SimulatedCore } from "../src/bridge/testing/simulatedCore";
import { browserSession } from "./support/browserSession";
import { emitToPage } from "./support/pageCore";

const session = browserSession();
let page: Page;
let core: SimulatedCore;

beforeEach(async () => {
  core = new SimulatedCore();
  page = await session.openPage({ width: 1280, height: 900 }, core);
});

const main = () => page.getByRole("main");

function guideWithSteps(title: string, count: number) {
  const guide = core.guides.addGuide({ title });
  for (let i = 1; i <= count; i++) core.guides.addStep(guide.id, { instruction_raw: `Step ${i} of ${title}`, image_path: "NONE" });
  return guide;
}

async function openEditor(title: string): Promise<void> {
  await session.openMainWindow();
  await main().locator("tbody tr", { hasText: title }).first().click();
  await main().getByRole("heading", { level: 1, name: title }).waitFor();
}

async function openSettingsTab(name: string): Promise<void> {
  await session.openMainWindow();
  await page.getByRole("complementary").getByRole("button", { name: "Settings" }).click();
  await main().getByRole("navigation").getByRole("button", { name }).click();
}

interface DialogCase {
  name: string;
  // Opens the dialog and answers its accessible name.
  open: () => Promise<string>;
  // The text of the dialog clicked on (its heading unless said).
  text?: string;
}

const dialogs: DialogCase[] = [
  {
    name: "Create New Guide",
    open: async () => {
      await session.openMainWindow();
      await main().getByRole("button", { name: "New Guide" }).click();
      return "Create New Guide";
    },
  },
  {
    name: "Edit Guide",
    open: async () => {
      core.guides.addGuide({ title: "Expenses" });
      await session.openMainWindow();
      const row = main().locator("tbody tr", { hasText: "Expenses" });
      await row.hover();
      await row.getByRole("button", { name: "Edit guide details" }).click();
      return "Edit Guide";
    },
  },
  {
    name: "Delete Guide",
    open: async () => {
      core.guides.addGuide({ title: "Expenses" });
      await session.openMainWindow();
      const row = main().locator("tbody tr", { hasText: "Expenses" });
      await row.hover();
      await row.getByRole("button", { name: "Delete guide" }).click();
      return "Delete Guide";
    },
  },
  {
    name: "Delete selected guides?",
    open: async () => {
      core.guides.addGuide({ title: "Expenses" });
      core.guides.addGuide({ title: "Payroll" });
      await session.openMainWindow();
      await main().getByRole("button", { name: "Select Expenses", exact: true }).click();
      await main().getByRole("button", { name: "Select Payroll", exact: true }).click();
      await main().getByRole("toolbar").getByRole("button", { name: /Delete/ }).click();
      return "Delete selected guides?";
    },
  },
  {
    name: "Bulk export",
    open: async () => {
      guideWithSteps("Expenses", 1);
      guideWithSteps("Payroll", 1);
      await session.openMainWindow();
      await main().getByRole("button", { name: "Select Expenses", exact: true }).click();
      await main().getByRole("button", { name: "Select Payroll", exact: true }).click();
      await main().getByRole("button", { name: /^Bulk export/ }).click();
      return "Bulk export";
    },
  },
  {
    name: "Export Guide",
    open: async () => {
      guideWithSteps("Expenses", 2);
      await openEditor("Expenses");
      await main().getByRole("button", { name: "Export", exact: true }).click();
      return "Export Guide";
    },
  },
  {
    name: "Delete Step",
    open: async () => {
      guideWithSteps("Expenses", 2);
      await openEditor("Expenses");
      const card = main().getByRole("article").first();
      await card.hover();
      await card.getByRole("button", { name: "Delete step" }).click();
      return "Delete Step";
    },
  },
  {
    name: "Delete Multiple Steps",
    open: async () => {
      guideWithSteps("Expenses", 3);
      await openEditor("Expenses");
      const list = main().getByRole("region", { name: "Steps" });
      await list.getByRole("button", { name: "Select step: Step 1 of Expenses" }).click();
      await list.getByRole("button", { name: "Select step: Step 2 of Expenses" }).click();
      await list.getByRole("button", { name: "Delete", exact: true }).click();
      return "Delete Multiple Steps";
    },
  },
  {
    name: "Stop recording and quit?",
    open: async () => {
      await session.openMainWindow();
      await emitToPage(page, "recording_close_confirm_needed", null);
      return "Stop recording and quit?";
    },
  },
  {
    name: "New export preset",
    open: async () => {
      await openSettingsTab("Export Settings");
      await main().getByRole("button", { name: "Create new preset" }).click();
      return "New export preset";
    },
  },
  {
    name: "Connect to a Team Library",
    open: async () => {
      await openSettingsTab("Shared Guides");
      await main().getByRole("button", { name: "Add Team Library" }).click();
      return "Connect to a Team Library";
    },
  },
  {
    name: "Export Guide pack",
    open: async () => {
      guideWithSteps("Expenses", 1);
      await openSettingsTab("Back-up Settings");
      await main().getByRole("button", { name: "Export Guide pack…" }).click();
      return "Export Guide pack";
    },
  },
];

const focusedInside = (dialog: Locator) => dialog.evaluate((panel) => panel.contains(document.activeElement));
// The focused element takes the focus by Tab (a control, not the panel itself).
const focusedIsControl = (dialog: Locator) =>
  dialog.evaluate((panel) => {
    const focused = document.activeElement as HTMLElement | null;
    return focused !== null && focused !== panel && panel.contains(focused) && focused.tabIndex >= 0;
  });

async function clickText(dialog: Locator, text: string): Promise<void> {
  const target = dialog.getByText(text, { exact: true }).first();
  const box = (await target.boundingBox())!;
  // On the text itself, as a user clicks a heading.
  await page.mouse.click(box.x + Math.min(8, box.width / 2), box.y + box.height / 2);
}

describe("the modal layer after a click on a dialog's own text", () => {
  it.each(dialogs)("$name keeps the focus, moves it with Tab and Shift+Tab, and closes on Escape", async (row) => {
    const name = await row.open();
    const dialog = page.getByRole("dialog", { name });
    await dialog.waitFor();

    await clickText(dialog, row.text ?? name);
    expect(await focusedInside(dialog)).toBe(true);
    for (let i = 0; i < 4; i++) {
      await page.keyboard.press("Tab");
      expect(await focusedIsControl(dialog)).toBe(true);
    }
    await clickText(dialog, row.text ?? name);
    await page.keyboard.press("Shift+Tab");
    expect(await focusedIsControl(dialog)).toBe(true);

    await clickText(dialog, row.text ?? name);
    expect(await focusedInside(dialog)).toBe(true);
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
  });
});
