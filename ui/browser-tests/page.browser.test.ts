// The built page in Chromium with a simulated core: start-up, frame, language,
// theme, stored view and tab, notifications, About, error card, context menu.
import { beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { SimulatedCore } from "../src/bridge/testing/simulatedCore";
import { browserSession } from "./support/browserSession";

const session = browserSession();
let page: Page;
let core: SimulatedCore;
const outsideRequests: string[] = [];

beforeEach(async () => {
  core = new SimulatedCore();
  page = await session.openPage({ width: 1280, height: 800 }, core);
  page.on("request", (request) => {
    if (!request.url().startsWith(session.server.origin)) outsideRequests.push(request.url());
  });
});

const open = () => session.openMainWindow();

const sidebar = () => page.getByRole("complementary");
const html = () => page.locator("html");

describe("start-up", () => {
  it("starts into the dashboard frame with the bundled font and nothing fetched from outside", async () => {
    await open();
    await expect(page.title()).resolves.toBe("Tesmora");
    expect(await page.getByRole("main").getAttribute("data-screen")).toBe("dashboard");
    expect(await page.getByRole("banner").getByRole("button", { name: "My Guides" }).getAttribute("aria-current")).toBe("page");
    expect(await html().getAttribute("lang")).toBe("en");
    const fontLoaded = await page.evaluate(async () => {
      await document.fonts.load("700 16px Outfit");
      return document.fonts.check("700 16px Outfit") && [...document.fonts].some((f) => f.family.includes("Outfit") && f.status === "loaded");
    });
    expect(fontLoaded).toBe(true);
    expect(outsideRequests).toEqual([]);
    // Start-up wrote the defaults into the settings table.
    expect(core.settings.get("app_theme")).toBe("system");
    expect(core.settings.get("app_locale")).toBe("en");
  });

  it("lays out a 64 px header and a 256 px sidebar in a frame that does not scroll", async () => {
    await open();
    const header = await page.getByRole("banner").boundingBox();
    const aside = await sidebar().boundingBox();
    expect(header?.height).toBe(64);
    expect(aside?.width).toBe(256);
    expect(aside?.y).toBe(64);
    const scrolls = await page.evaluate(() => document.scrollingElement!.scrollHeight > window.innerHeight);
    expect(scrolls).toBe(false);
  });

  it("takes a valid theme and language from the settings table before drawing", async () => {
    core.settings.set("app_theme", "dark");
    core.settings.set("app_locale", "nl");
    await open();
    expect(await html().getAttribute("class")).toContain("dark");
    expect(await html().getAttribute("lang")).toBe("nl");
    await expect(sidebar().getByRole("button", { name: "Mijn Guides" }).isVisible()).resolves.toBe(true);
  });

  it("opens no context menu on a right click", async () => {
    await open();
    await page.evaluate(() => {
      const w = window as unknown as { menuCancelled: boolean[] };
      w.menuCancelled = [];
      window.addEventListener("contextmenu", (event) => w.menuCancelled.push(event.defaultPrevented));
    });
    await page.mouse.click(640, 400, { button: "right" });
    await page.getByRole("banner").click({ button: "right" });
    expect(await page.evaluate(() => (window as unknown as { menuCancelled: boolean[] }).menuCancelled)).toEqual([true, true]);
  });
});

describe("settings", () => {
  async function openGeneral(): Promise<void> {
    await open();
    await sidebar().getByRole("button", { name: "Settings" }).click();
  }

  it("turns every text Dutch, keeps it after a reload and tells the core", async () => {
    await openGeneral();
    await page.getByRole("combobox", { name: "Language" }).selectOption({ label: "Nederlands" });
    await page.getByRole("heading", { level: 1, name: "Instellingen" }).waitFor();
    expect(await html().getAttribute("lang")).toBe("nl");
    const texts = await page.locator("#root").innerText();
    for (const english of ["My Guides", "Settings", "Language", "Theme", "System Default", "General"]) {
      expect(texts).not.toContain(english);
    }
    for (const dutch of ["Mijn Guides", "Instellingen", "Taal", "Thema", "Systeemstandaard", "Algemeen", "Starten bij aanmelden"]) {
      expect(texts).toContain(dutch);
    }
    expect(await page.evaluate(() => localStorage.getItem("tesmora-locale"))).toBe("nl");
    expect(core.settings.get("app_locale")).toBe("nl");

    await page.reload();
    await page.getByRole("heading", { level: 1, name: "Instellingen" }).waitFor();
    expect(await html().getAttribute("lang")).toBe("nl");
  });

  it("applies Dark at once and lets System Default follow the colour scheme live", async () => {
    await page.emulateMedia({ colorScheme: "light" });
    await openGeneral();
    const isDark = async () => ((await html().getAttribute("class")) ?? "").split(/\s+/).includes("dark");
    expect(await isDark()).toBe(false);
    await page.getByRole("button", { name: "Dark" }).click();
    expect(await isDark()).toBe(true);
    expect(core.settings.get("app_theme")).toBe("dark");
    await page.emulateMedia({ colorScheme: "light" });
    expect(await isDark()).toBe(true);

    await page.getByRole("button", { name: "System Default" }).click();
    expect(await isDark()).toBe(false);
    await page.emulateMedia({ colorScheme: "dark" });
    await expect.poll(isDark).toBe(true);
    await page.emulateMedia({ colorScheme: "light" });
    await expect.poll(isDark).toBe(false);
    // The dark palette is really applied to the frame.
    await page.emulateMedia({ colorScheme: "dark" });
    await expect.poll(() => page.locator("body > #root > div").evaluate((el) => getComputedStyle(el).backgroundColor)).toBe(
      "rgb(3, 24, 40)",
    );
  });

  it("brings back the last view and tab after a reload", async () => {
    await openGeneral();
    await page.getByRole("navigation", { name: "Settings Menu" }).getByRole("button", { name: "About" }).click();
    await page.reload();
    await page.getByRole("heading", { level: 2, name: "About" }).waitFor();
    expect(await page.getByRole("main").getAttribute("data-screen")).toBe("settings");
    expect(await page.evaluate(() => [localStorage.getItem("main_editor_current_view"), localStorage.getItem("settings_active_tab")])).toEqual([
      "settings",
      "about",
    ]);
  });

  it("shows Version: v1.0.0 on the About tab", async () => {
    await openGeneral();
    await page.getByRole("navigation", { name: "Settings Menu" }).getByRole("button", { name: "About" }).click();
    await page.getByText("Version: v1.0.0").waitFor();
    const logo = page.getByRole("img", { name: "Tesmora", exact: true });
    expect((await logo.boundingBox())?.height).toBe(80);
    expect(await logo.evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth > 0)).toBe(true);
  });

  it("switches launch at sign-in through the core", async () => {
    await openGeneral();
    const toggle = page.getByRole("switch", { name: "Run at sign-in" });
    expect(await toggle.getAttribute("aria-checked")).toBe("true");
    await toggle.click();
    await expect.poll(() => toggle.getAttribute("aria-checked")).toBe("false");
    expect(core.callsOf("set_launch_at_login_enabled")).toEqual([{ enabled: false }]);
  });
});

describe("notification centre", () => {
  it("opens Notifications with No notifications. and the actions disabled", async () => {
    await open();
    const bell = page.getByRole("button", { name: "Open notifications" });
    await bell.click();
    const panel = page.getByRole("dialog", { name: "Notifications" });
    await panel.getByText("No notifications.").waitFor();
    expect(await panel.getByRole("button", { name: "Mark all read" }).isDisabled()).toBe(true);
    expect(await panel.getByRole("button", { name: "Clear all" }).isDisabled()).toBe(true);
    const bellBox = (await bell.boundingBox())!;
    const panelBox = (await panel.boundingBox())!;
    expect(panelBox.y).toBeCloseTo(bellBox.y + bellBox.height + 8, 0);
    expect(panelBox.x + panelBox.width).toBeCloseTo(bellBox.x + bellBox.width, 0);
    expect(panelBox.width).toBe(448);
    await page.getByRole("main").click();
    await panel.waitFor({ state: "detached" });
  });

  it("shows stored entries with a badge and keeps read state across a reload", async () => {
    await page.addInitScript(() => {
      if (localStorage.getItem("tesmora-app-notifications-v1") === null) {
        const entry = { id: "n1", kind: "idle_backup", zipPath: "/home/ann/Backups/Tesmora_backup.zip", createdAt: Date.now() - 70_000, read: false };
        localStorage.setItem("tesmora-app-notifications-v1", JSON.stringify([entry, { broken: true }]));
      }
    });
    await open();
    expect(await page.getByTestId("notification-badge").innerText()).toBe("1");
    await page.getByRole("button", { name: "Open notifications" }).click();
    const panel = page.getByRole("dialog", { name: "Notifications" });
    await panel.getByText("Tesmora_backup.zip").waitFor();
    await panel.getByText("1 minute ago").waitFor();
    await panel.getByRole("button", { name: "Open Folder" }).click();
    await expect.poll(() => core.callsOf("open_folder")).toEqual([{ path: "/home/ann/Backups/Tesmora_backup.zip" }]);
    await page.reload();
    await page.getByRole("button", { name: "Open notifications" }).waitFor();
    expect(await page.getByTestId("notification-badge").count()).toBe(0);
  });
});

describe("error card", () => {
  it("shows Something went wrong for a render error and comes back with Refresh App", async () => {
    core.on("plugin:app|version", () => ({ unexpected: "shape" }));
    const logged: string[] = [];
    page.on("console", (message) => message.type() === "error" && logged.push(message.text()));
    await session.goto();
    await page.getByRole("heading", { name: "Something went wrong" }).waitFor();
    await page.getByText("An unexpected error occurred in the editor. You can try refreshing the app.").waitFor();
    // React's production build names the fault by its error number.
    expect(await page.locator("pre").innerText()).toContain("react.dev/errors/31");
    expect(logged.some((text) => text.startsWith("Uncaught error:"))).toBe(true);

    core.on("plugin:app|version", () => "1.0.0");
    await page.getByRole("button", { name: "Refresh App" }).click();
    await sidebar().getByText("v1.0.0").waitFor();
  });
});
