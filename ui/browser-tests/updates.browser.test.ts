// The built page in Chromium with a simulated core: an update found at start
// is offered in the prompt, the notification list and the sidebar, installed
// with its progress lines; the About tab's check.
import { beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { SimulatedCore } from "../src/bridge/testing/simulatedCore";
import { browserSession } from "./support/browserSession";

const session = browserSession();
let page: Page;
let core: SimulatedCore;

beforeEach(async () => {
  core = new SimulatedCore();
});

const prompt = () => page.getByTestId("update-prompt");

describe("An update found at start", () => {
  it("is offered in the corner, in the notifications and in the sidebar, and installs from there with its progress", async () => {
    core.updater.manifest = { version: "2.0.0", pub_date: "2026-12-01T09:30:00Z" };
    core.updater.release = { version: "2.0.0", date: "2026-12-01T09:30:00Z" };
    page = await session.openPage({ width: 1280, height: 900 }, core);
    await session.openMainWindow();
    await prompt().getByText("An update is ready to install.").waitFor();
    await prompt().getByText("Released December 1, 2026").waitFor();
    const box = (await prompt().boundingBox())!;
    expect([Math.round(1280 - box.x - box.width), Math.round(900 - box.y - box.height), Math.round(box.width)]).toEqual([24, 24, 448]);

    // Dismissed, it waits in the notification list and the sidebar.
    await prompt().getByRole("button", { name: "Dismiss" }).click();
    await prompt().waitFor({ state: "detached" });
    await page.getByRole("button", { name: "Open notifications" }).click();
    const panel = page.getByRole("dialog", { name: "Notifications" });
    await panel.getByText("2.0.0").waitFor();
    await page.getByRole("button", { name: "Open notifications" }).click();
    const sidebar = page.getByRole("complementary");
    await sidebar.getByRole("button", { name: "New version available" }).click();

    let finish: () => void = () => {};
    core.on("plugin:updater|download_and_install", () => {
      core.emit("updater-progress", { event: "Started", data: { contentLength: 2000 } });
      core.emit("updater-progress", { event: "Progress", data: { chunkLength: 1000 } });
      return new Promise((resolve) => (finish = () => resolve(null)));
    });
    await sidebar.getByRole("button", { name: "Install now" }).click();
    await prompt().getByText("Downloading… 50%").waitFor();
    expect(await prompt().getByRole("button", { name: "Installing…" }).isDisabled()).toBe(true);
    // The prompt stays on top of the notification panel.
    await page.getByRole("button", { name: "Open notifications" }).click();
    await panel.waitFor();
    const hit = await page.evaluate(([x, y]) => document.elementFromPoint(x, y)?.closest("[data-testid=update-prompt]") !== null, [
      box.x + box.width / 2,
      box.y + box.height - 30,
    ]);
    expect(hit).toBe(true);
    core.emit("updater-progress", { event: "Finished" });
    await prompt().getByText("Download finished.").waitFor();
    finish();
    await prompt().getByText("If Tesmora did not restart automatically, close and reopen it.").waitFor();
    expect(core.callsOf("plugin:updater|download_and_install")).toEqual([{ version: "2.0.0" }]);
  });

  it("fits a narrow window", async () => {
    core.updater.manifest = { version: "2.0.0" };
    page = await session.openPage({ width: 420, height: 700 }, core);
    await session.openMainWindow();
    await prompt().getByText("Release date not listed").waitFor();
    expect(Math.round((await prompt().boundingBox())!.width)).toBe(372);
  });
});

describe("Settings → About", () => {
  it("says when the program is up to date and when the check failed", async () => {
    page = await session.openPage({ width: 1280, height: 900 }, core);
    await session.openMainWindow();
    await page.getByRole("complementary").getByRole("button", { name: "Settings" }).click();
    const main = page.getByRole("main");
    await main.getByRole("navigation").getByRole("button", { name: "About" }).click();
    await main.getByRole("button", { name: "Check for updates" }).click();
    await main.getByText("You are up to date.").waitFor();

    core.updater.release = "updater: Could not reach the update server";
    await main.getByRole("button", { name: "Check for updates" }).click();
    await main.getByText("Update check failed. Please try again later.").waitFor();

    core.updater.release = { version: "1.0.1", date: null };
    await main.getByRole("button", { name: "Check for updates" }).click();
    await prompt().getByText("1.0.1").waitFor();
    // The failure of the check before no longer stands.
    await prompt().getByText("An update is ready to install.").waitFor();
    await expect.poll(() => main.getByRole("status").count()).toBe(0);
  });
});
