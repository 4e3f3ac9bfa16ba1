// The built page in Chromium with a simulated core: Settings → Backup (backup
// by hand, restore, guide and preset packs, the archive dialog), the
// automatic-backup toast, and Settings → Notifications.
import { beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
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
const overlay = () => page.getByTestId("export-progress");
const importDialog = () => page.getByRole("dialog", { name: "Import from archive" });

async function openSettingsTab(name: string): Promise<void> {
  await session.openMainWindow();
  await page.getByRole("complementary").getByRole("button", { name: "Settings" }).click();
  await main().getByRole("navigation").getByRole("button", { name }).click();
}

describe("Settings → Backup", () => {
  it("chooses a folder, backs up by hand through the overlay, and shows the new last success", async () => {
    await openSettingsTab("Back-up Settings");
    await main().getByRole("heading", { name: "Back-up Settings" }).waitFor();
    // The disclosure shows on hover, with its four points.
    await main().getByRole("button", { name: "Important details about backups" }).hover();
    const tip = page.getByRole("tooltip").filter({ hasText: "Important details" });
    await tip.waitFor();
    expect((await tip.innerText()).split("\n").filter((line) => line.startsWith("- "))).toHaveLength(4);

    await page.mouse.move(0, 0);
    await tip.waitFor({ state: "hidden" });
    const autoSwitch = main().getByRole("switch", { name: "Automatic backup" });
    expect(await autoSwitch.isDisabled()).toBe(true);
    core.exports.dialogAnswers.push("/home/ann/Backups");
    await main().getByRole("button", { name: "Choose folder" }).click();
    await main().getByText("/home/ann/Backups").waitFor();
    await autoSwitch.click();
    await expect.poll(() => core.settings.get("backup_auto_enabled")).toBe("true");
    await main().getByTestId("next-auto-backup").getByText(/Next automatic backup — estimated/).waitFor();

    core.exports.dialogAnswers.push("/home/ann/Backups/Tesmora_backup.zip");
    const release = core.holdNext("export_tesmora_backup");
    await main().getByRole("button", { name: "Export backup" }).click();
    await overlay().getByText("Creating backup").waitFor();
    await emitToPage(page, "backup_export_progress", 1.5);
    await overlay().getByText("99%").waitFor();
    release();
    await overlay().getByText("Back-up complete!").waitFor();
    await overlay().getByText("Your backup file is ready").waitFor();
    expect(await main().getByTestId("last-backup").innerText()).not.toBe("No backup recorded yet.");
    await overlay().getByRole("button", { name: "Close" }).click();
    await overlay().waitFor({ state: "detached" });
    expect(core.backup.archives.has("/home/ann/Backups/Tesmora_backup.zip")).toBe(true);
  });

  it("restores an archive after the user confirms, and keeps the overlay until the restart", async () => {
    core.guides.addGuide({ title: "Expenses" });
    core.backup.archives.set("/home/ann/full.zip", core.backup.fullBackupOfLibrary());
    await openSettingsTab("Back-up Settings");
    core.exports.dialogAnswers.push("/home/ann/full.zip");
    await main().getByRole("button", { name: "Import backup" }).click();
    const dialog = importDialog();
    await dialog.getByText("Full backup").waitFor();
    await dialog.getByText("All guides and settings on this device will be replaced.", { exact: false }).waitFor();
    const box = (await dialog.boundingBox())!;
    expect(box.width).toBeLessThanOrEqual(76 * 16);
    await dialog.getByRole("button", { name: "Restore & restart app" }).click();
    await overlay().getByText("Restore complete").waitFor();
    await overlay().getByText("Restarting Tesmora…").waitFor();
    expect(await overlay().getByRole("button").count()).toBe(0);
    await page.keyboard.press("Escape");
    expect(await overlay().count()).toBe(1);
    expect(await main().getByRole("button", { name: "Import backup" }).isDisabled()).toBe(true);
    expect(core.callsOf("import_tesmora_backup")).toEqual([{ sourceZipPath: "/home/ann/full.zip" }]);
  });

  it("exports a guide pack of one guide and adds it back as an imported copy on the dashboard", async () => {
    core.guides.addGuide({ title: "Onboarding" });
    const picked = core.guides.addGuide({ title: "Expenses" });
    core.guides.addStep(picked.id);
    await openSettingsTab("Back-up Settings");
    await main().getByRole("button", { name: "Export Guide pack…" }).click();
    const picker = page.getByRole("dialog", { name: "Export Guide pack" });
    await picker.getByText("1 step").waitFor();
    await picker.getByRole("checkbox").nth(await picker.locator("li").evaluateAll((rows) => rows.findIndex((r) => r.textContent!.startsWith("Expenses")))).check();
    core.exports.dialogAnswers.push("/home/ann/Tesmora_guide_pack_1_guide.zip");
    await picker.getByRole("button", { name: "Export 1 guide…" }).click();
    await overlay().getByText("Back-up complete!").waitFor();
    expect(core.callsOf("plugin:dialog|save").at(-1)).toMatchObject({ options: { title: "Save Guide pack", defaultPath: "Tesmora_guide_pack_1_guide.zip" } });
    await overlay().getByRole("button", { name: "Close" }).click();

    core.exports.dialogAnswers.push("/home/ann/Tesmora_guide_pack_1_guide.zip");
    await main().getByRole("button", { name: "Import backup" }).click();
    await importDialog().getByText("Guide pack", { exact: true }).waitFor();
    expect(await importDialog().getByRole("checkbox").isChecked()).toBe(true);
    await importDialog().getByRole("button", { name: "Add 1 guide" }).click();
    await overlay().getByText("Guides imported").waitFor();
    await overlay().getByRole("button", { name: "Close" }).click();
    await page.getByRole("complementary").getByRole("button", { name: "My Guides" }).click();
    await main().locator("tbody tr", { hasText: "Expenses (imported)" }).waitFor();
  });

  it("applies a preset pack and the export tab shows the presets it brought", async () => {
    core.backup.archives.set("/home/ann/presets.zip", { ...core.backup.fullBackupOfLibrary(), archiveKind: "preset_pack", projects: [], presetNames: ["Brand"] });
    await openSettingsTab("Back-up Settings");
    core.exports.dialogAnswers.push("/home/ann/presets.zip");
    await main().getByRole("button", { name: "Import backup" }).click();
    await importDialog().getByText("These presets and their template files will be added or updated:").waitFor();
    const bundles = core.callsOf("get_export_presets_bundle").length;
    await importDialog().getByRole("button", { name: "Apply presets" }).click();
    await overlay().getByText("Presets applied").waitFor();
    await expect.poll(() => core.callsOf("get_export_presets_bundle").length).toBe(bundles + 1);
  });
});

describe("automatic backup notice", () => {
  it("shows the toast with the file name above the page and adds a notification", async () => {
    await session.openMainWindow();
    await emitToPage(page, "idle_backup_complete", { zip_path: "/home/ann/Backups/Tesmora_backup_ann.zip", lastSuccessUnixSecs: 1_767_225_600 });
    const toast = page.getByTestId("idle-backup-toast");
    await toast.getByText("Automatic backup complete").waitFor();
    expect(await toast.getByText("Tesmora_backup_ann.zip").getAttribute("title")).toBe("/home/ann/Backups/Tesmora_backup_ann.zip");
    const box = (await toast.boundingBox())!;
    expect(box.width).toBe(352);
    expect(1280 - (box.x + box.width)).toBeCloseTo(24, 0);
    expect(900 - (box.y + box.height)).toBeCloseTo(24, 0);
    expect(await page.getByTestId("notification-badge").innerText()).toBe("1");
    await toast.getByRole("button", { name: "Close" }).click();
    await toast.waitFor({ state: "detached" });
  });
});

describe("Settings → Notifications", () => {
  it("Check now adds a notification for stale guides and says so", async () => {
    core.guides.addGuide({ title: "Old process", updated_at: "2020-01-01T00:00:00Z" });
    // A reminder was just made: the automatic run holds off, Check now does not.
    await page.addInitScript(() => localStorage.setItem("tesmora-guide-stale-last-notify-ms-v1", String(Date.now())));
    await openSettingsTab("Notification Settings");
    await main().getByRole("button", { name: "Check now" }).click();
    await main().getByText("1 stale guide was added to notifications.").waitFor();
    expect(await page.getByTestId("notification-badge").innerText()).toBe("1");
    await main().getByRole("combobox", { name: "Treat a guide as “stale” after" }).selectOption("365");
    await expect.poll(() => core.settings.get("guide_stale_reminder_days")).toBe("365");
    await main().getByRole("switch", { name: "Stale guide reminders" }).click();
    await expect.poll(() => core.settings.get("guide_stale_reminder_enabled")).toBe("false");
    expect(await main().getByText("1 stale guide was added to notifications.").count()).toBe(0);
    expect(await main().getByRole("button", { name: "Check now" }).isDisabled()).toBe(true);
  });
});
