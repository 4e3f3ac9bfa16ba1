// The built page in Chromium with a simulated core: Settings → Shared Guides
// and the notices of a teammate's changes in a team library.
import { beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { SimulatedCore } from "../src/bridge/testing/simulatedCore";
import { browserSession } from "./support/browserSession";

const session = browserSession();
let page: Page;
let core: SimulatedCore;

beforeEach(async () => {
  core = new SimulatedCore();
  page = await session.openPage({ width: 1280, height: 900 }, core);
});

const main = () => page.getByRole("main");

async function openSharedGuidesTab(): Promise<void> {
  await session.openMainWindow();
  await page.getByRole("complementary").getByRole("button", { name: "Settings" }).click();
  await main().getByRole("navigation").getByRole("button", { name: "Shared Guides" }).click();
}

describe("Settings → Shared Guides", () => {
  it("connects a shared folder, then announces a guide a teammate shares there", async () => {
    await openSharedGuidesTab();
    await main().getByText("No shared guide folders connected.").waitFor();
    await main().getByRole("button", { name: "Add Team Library" }).click();
    const dialog = page.getByRole("dialog", { name: "Connect to a Team Library" });
    await dialog.getByRole("textbox", { name: "Team Name" }).fill("Finance");
    core.exports.dialogAnswers.push("/srv/team/finance");
    await dialog.getByRole("button", { name: "Pick the shared folder..." }).click();
    await expect.poll(() => dialog.getByRole("textbox", { name: "Shared Folder Path" }).inputValue()).toBe("/srv/team/finance");
    await dialog.getByRole("button", { name: "Confirm" }).click();
    await dialog.waitFor({ state: "detached" });
    await main().getByTestId("team-library-card").getByText("/srv/team/finance").waitFor();

    const library = core.team.libraries[0];
    core.team.addShared(library.id, { title: "Quarter close", last_author: "Bram" });
    core.emit("collaboration_registry_updated", library.id);
    await page.getByTestId("notification-badge").getByText("1").waitFor();
    await page.getByRole("button", { name: "Open notifications" }).click();
    const panel = page.getByRole("dialog", { name: "Notifications" });
    await panel.getByText('Guide "Quarter close" was shared in Finance').waitFor();
    await panel.getByText("Shared by Bram").waitFor();
  });

  it("renames this machine for teammates only when the name changed", async () => {
    await openSharedGuidesTab();
    const field = main().getByRole("textbox", { name: "Your Display Name" });
    await expect.poll(() => field.inputValue()).toBe("Ann");
    await field.focus();
    await main().getByRole("button", { name: "Add Team Library" }).focus();
    expect(core.callsOf("set_collaboration_display_name")).toEqual([]);
    await field.fill("Ann Smit");
    await main().getByRole("button", { name: "Add Team Library" }).focus();
    await expect.poll(() => core.callsOf("set_collaboration_display_name")).toEqual([{ name: "Ann Smit" }]);
  });
});

describe("dashboard with team libraries", () => {
  it("publishes a guide from its row's menu and edits it in Shared Guides behind its lock", async () => {
    const library = core.team.addLibrary("Finance", "/srv/team/finance");
    core.guides.addGuide({ title: "Expenses" });
    await session.openMainWindow();
    const row = main().locator("tbody tr", { hasText: "Expenses" });
    await row.hover();
    await row.getByRole("button", { name: "Publish to Team" }).hover();
    const menu = page.getByRole("menu", { name: "Teams" });
    await menu.waitFor();
    // The menu stays while the pointer moves from the button into it.
    await menu.getByRole("menuitem", { name: "Finance" }).hover();
    await menu.getByRole("menuitem", { name: "Finance" }).click();
    await page.getByText("Guide moved to shared library").waitFor();
    expect(core.team.guidesOf.get(library.id)!.map((g) => g.title)).toEqual(["Expenses"]);

    await page.getByRole("tab", { name: "Shared Guides" }).click();
    const shared = main().locator("tbody tr", { hasText: "Expenses" });
    await shared.getByText("Finance").waitFor();
    const release = core.holdNext("acquire_edit_lock");
    await shared.click();
    await main().getByRole("status").waitFor();
    release();
    await main().locator("header p", { hasText: "Team Auto-sync" }).first().waitFor();
    expect(core.callsOf("acquire_edit_lock")).toEqual([{ libraryId: library.id, projectId: core.team.guidesOf.get(library.id)![0].id }]);
    await main().getByRole("button", { name: "Back to My Guides" }).click();
    await expect.poll(() => core.callsOf("release_edit_lock").length).toBe(1);
    expect(await page.getByRole("tab", { name: "Shared Guides" }).getAttribute("aria-selected")).toBe("true");
  });

  it("sends a guide another machine holds back with its holder's name", async () => {
    const library = core.team.addLibrary("Finance", "/srv/team/finance");
    core.team.addShared(library.id, { title: "Payroll" });
    core.team.lockAnswers = [false];
    await page.addInitScript(() => localStorage.setItem("dashboard_active_tab", "collaborative"));
    await session.openMainWindow();
    await main().locator("tbody tr", { hasText: "Payroll" }).click();
    await page.getByText("Locked by a teammate").waitFor();
    await main().locator("tbody tr", { hasText: "Payroll" }).waitFor();
    expect(core.callsOf("abandon_edit_lock")).toHaveLength(1);
  });
});

describe("library actions", () => {
  it("asks before creating a missing team folder, publishes the selection, and moves a guide back to My Guides", async () => {
    const missing = core.team.addLibrary("Archive", "/missing/archive");
    core.guides.addGuide({ title: "Expenses" });
    core.guides.addGuide({ title: "Payroll" });
    await session.openMainWindow();
    for (const title of ["Expenses", "Payroll"]) await page.getByRole("button", { name: `Select ${title}` }).click();
    await page.getByRole("button", { name: "Publish 2 selected guides to a shared team folder" }).click();
    const dialog = page.getByRole("dialog", { name: "Publish to shared folder" });
    await dialog.getByRole("button", { name: "Publish 2 guides to Archive" }).click();
    const question = page.getByRole("dialog", { name: "Team folder not found (Archive)" });
    await question.getByText("/missing/archive").waitFor();
    await question.getByRole("button", { name: "Create folder and publish" }).click();
    await page.getByText("2 guide(s) published to Archive.").waitFor();
    expect(core.callsOf("move_to_library").map((c) => c.createMissingFolder)).toEqual([true, true]);
    expect(core.team.guidesOf.get(missing.id)).toHaveLength(2);

    await page.getByRole("tab", { name: "Shared Guides" }).click();
    const row = main().locator("tbody tr", { hasText: "Payroll" });
    await row.hover();
    await row.getByRole("button", { name: "Move to Local" }).click();
    await page.getByText("Guide moved to local storage").waitFor();
    await main().locator("tbody tr", { hasText: "Payroll" }).waitFor({ state: "detached" });
    await page.getByRole("tab", { name: "My Guides" }).click();
    await main().locator("tbody tr", { hasText: "Payroll" }).waitFor();
  });
});
