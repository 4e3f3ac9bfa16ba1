import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { i18n } from "../i18n/i18n";
import { AppNotificationsProvider } from "../notifications/AppNotificationsProvider";
import type { SimulatedCore } from "../bridge/testing/simulatedCore";
import { CoreError } from "../bridge/testing/coreErrors";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { parseUpdaterManifest } from "./parseUpdaterManifest";
import { UpdateProvider } from "./UpdateProvider";
import { useUpdate, type UpdateApi } from "./updateContext";

const NOTIFICATIONS = "tesmora-app-notifications-v1";
let core: SimulatedCore;
let api: UpdateApi;

function Probe() {
  api = useUpdate();
  return null;
}

async function start() {
  render(
    <AppNotificationsProvider>
      <UpdateProvider>
        <Probe />
      </UpdateProvider>
    </AppNotificationsProvider>,
  );
  await settle();
}

const prompt = () => screen.queryByTestId("update-prompt");
const updateEntries = () =>
  (JSON.parse(localStorage.getItem(NOTIFICATIONS) ?? "[]") as { kind: string; version: string }[]).filter((n) => n.kind === "update_available");

beforeEach(async () => {
  localStorage.clear();
  await i18n.changeLanguage("en");
  core = startSimulatedCore();
});

afterEach(() => vi.restoreAllMocks());

describe("parseUpdaterManifest", () => {
  it.each([
    [{ version: " 1.2.0 ", pub_date: "2026-03-05T10:00:00+02:00" }, { version: "1.2.0", releasedAt: "2026-03-05T08:00:00.000Z" }],
    [{ version: "1.2.0", pub_date: "soon" }, { version: "1.2.0", releasedAt: null }],
    [{ version: "1.2.0", pub_date: "  " }, { version: "1.2.0", releasedAt: null }],
    [{ version: "1.2.0", pub_date: 20260305 }, { version: "1.2.0", releasedAt: null }],
    [{ version: "   " }, null],
    [{ version: 2 }, null],
    [["1.2.0"], null],
    [null, null],
    ["1.2.0", null],
  ])("%j reads as %j", (manifest, parsed) => {
    expect(parseUpdaterManifest(manifest)).toEqual(parsed);
  });
});

describe("the check at start", () => {
  it("offers nothing and does not ask the service when the manifest names the running version", async () => {
    core.updater.manifest = { version: "1.0.0" };
    core.updater.release = { version: "9.9.9", date: null };
    await start();
    expect(prompt()).toBeNull();
    expect(updateEntries()).toEqual([]);
    expect(core.callsOf("plugin:updater|check")).toEqual([]);
    expect(core.callsOf("fetch_updater_manifest")).toEqual([{ url: "https://www.tesmora.com/downloads/latest.json" }]);
  });

  it("offers an older version too, trimmed, and the card shows it without its v", async () => {
    core.updater.manifest = { version: "  v0.9.0 ", pub_date: "not a date" };
    await start();
    expect(api.available).toEqual({ version: "v0.9.0", releaseNotesUrl: "https://www.tesmora.com/changelog.html", releasedAt: null });
    const card = within(prompt()!);
    expect(card.getByText("0.9.0")).toBeInTheDocument();
    expect(card.getByText("Release date not listed")).toBeInTheDocument();
    expect(card.getByText("An update is ready to install.")).toBeInTheDocument();
    expect(updateEntries().map((n) => n.version)).toEqual(["v0.9.0"]);
  });

  it("reads the manifest the setting names", async () => {
    core.settings.set("updater_endpoint", " https://updates.example.com/latest.json ");
    await start();
    expect(core.callsOf("fetch_updater_manifest")).toEqual([{ url: "https://updates.example.com/latest.json" }]);
  });

  it("asks the service when there is no manifest, and stays silent when that fails", async () => {
    core.updater.release = { version: "1.1.0", date: " 2026-11-30 " };
    await start();
    expect(core.callsOf("plugin:updater|check")).toEqual([{ allowDowngrades: true }]);
    expect(api.available).toMatchObject({ version: "1.1.0", releasedAt: "2026-11-30" });
    expect(within(prompt()!).getByText("Released November 30, 2026")).toBeInTheDocument();

    cleanup();
    localStorage.clear();
    core = startSimulatedCore();
    core.updater.release = "updater: no connection";
    await start();
    expect(prompt()).toBeNull();
  });

  it("offers the same version found at two starts with one notification", async () => {
    core.updater.manifest = { version: "1.2.0" };
    const first = render(
      <AppNotificationsProvider>
        <UpdateProvider>
          <Probe />
        </UpdateProvider>
      </AppNotificationsProvider>,
    );
    await settle();
    first.unmount();
    await start();
    expect(prompt()).not.toBeNull();
    expect(updateEntries()).toHaveLength(1);
  });
});

describe("the manual check", () => {
  it("answers null when nothing is found and rejects with the error line when the service fails", async () => {
    await start();
    await expect(act(() => api.checkForUpdates({ source: "manual" }))).resolves.toBeNull();
    core.updater.release = "updater: no connection";
    await expect(act(() => api.checkForUpdates({}))).rejects.toBe("updater: no connection");
    core.on("plugin:app|version", () => {
      throw new CoreError("no version");
    });
    await expect(act(() => api.checkForUpdates({ source: "startup" }))).resolves.toBeNull();
  });
});

describe("the install", () => {
  async function offered() {
    core.updater.manifest = { version: "1.2.0" };
    core.updater.release = { version: "1.2.0", date: null };
    await start();
  }

  it("follows the download with a percentage, then shows the hint", async () => {
    await offered();
    let finish: () => void = () => {};
    core.on("plugin:updater|download_and_install", () => new Promise((resolve) => (finish = () => resolve(null))));
    fireEvent.click(within(prompt()!).getByRole("button", { name: "Install now" }));
    await settle();
    const card = within(prompt()!);
    expect(card.getByRole("button", { name: "Installing…" })).toBeDisabled();
    expect(card.getByRole("button", { name: "Dismiss" })).toBeDisabled();
    expect(card.getByRole("button", { name: "Close" })).toBeDisabled();
    act(() => core.emit("updater-progress", { event: "Started", data: { contentLength: 1000 } }));
    expect(screen.getByTestId("update-progress")).toHaveTextContent("Downloading… 0%");
    act(() => core.emit("updater-progress", { event: "Progress", data: { chunkLength: 500 } }));
    expect(screen.getByTestId("update-progress")).toHaveTextContent("Downloading… 50%");
    act(() => core.emit("updater-progress", { event: "Progress", data: { chunkLength: 900 } }));
    expect(screen.getByTestId("update-progress")).toHaveTextContent("Downloading… 100%");
    act(() => core.emit("updater-progress", { event: "Something" }));
    expect(screen.getByTestId("update-progress")).toHaveTextContent("Downloading… 100%");
    act(() => core.emit("updater-progress", { event: "Finished" }));
    expect(screen.getByTestId("update-progress")).toHaveTextContent("Download finished.");
    finish();
    await settle();
    expect(screen.getByTestId("update-progress")).toHaveTextContent("If Tesmora did not restart automatically, close and reopen it.");
    expect(card.getByRole("button", { name: "Install now" })).toBeEnabled();
    expect(core.callsOf("plugin:updater|download_and_install")).toEqual([{ version: "1.2.0" }]);
    expect(core.listenerCount("updater-progress")).toBe(0);
  });

  it("says Downloading… without a total length", async () => {
    await offered();
    let finish: () => void = () => {};
    core.on("plugin:updater|download_and_install", () => {
      core.emit("updater-progress", { event: "Started", data: { contentLength: null } });
      core.emit("updater-progress", { event: "Progress", data: { chunkLength: 4096 } });
      core.emit("updater-progress", { event: "Progress" });
      return new Promise((resolve) => (finish = () => resolve(null)));
    });
    await act(() => api.installUpdate());
    await settle();
    expect(screen.getByTestId("update-progress")).toHaveTextContent(/^Downloading…$/);
    finish();
    await settle();
  });

  it("starts nothing on a second Install now while one runs", async () => {
    await offered();
    const release = core.holdNext("plugin:updater|download_and_install");
    await expect(act(() => api.installUpdate())).resolves.toEqual({ started: true });
    await settle();
    await expect(act(() => api.installUpdate())).resolves.toEqual({ started: false });
    fireEvent.click(within(prompt()!).getByRole("button", { name: "Installing…" }));
    await settle();
    expect(core.callsOf("plugin:updater|download_and_install")).toHaveLength(1);
    expect(core.callsOf("plugin:updater|check")).toHaveLength(1);
    release();
    await settle();
  });

  it("shows the failure line when the service no longer finds the update or the install fails", async () => {
    const logged = vi.spyOn(console, "error").mockImplementation(() => {});
    await offered();
    core.updater.release = null;
    fireEvent.click(within(prompt()!).getByRole("button", { name: "Install now" }));
    await settle();
    expect(within(prompt()!).getByRole("alert")).toHaveTextContent("Update failed. Try again later.");
    expect(within(prompt()!).queryByText("An update is ready to install.")).toBeNull();
    expect(core.callsOf("plugin:updater|download_and_install")).toEqual([]);

    core.updater.release = { version: "1.2.0", date: null };
    core.updater.installFailure = "The update package does not match its signature.";
    fireEvent.click(within(prompt()!).getByRole("button", { name: "Install now" }));
    await settle();
    expect(within(prompt()!).getByRole("alert")).toHaveTextContent("Update failed. Try again later.");
    // The core's reason stands under the line, and no download line stays.
    expect(within(prompt()!).getByTestId("update-error-detail")).toHaveTextContent(
      "The update package does not match its signature.",
    );
    expect(within(prompt()!).queryByTestId("update-progress")).toBeNull();
    expect(within(prompt()!).queryByText("Download finished.")).toBeNull();
    expect(logged).toHaveBeenCalledWith("Update install failed:", "The update package does not match its signature.");
  });

  it("hides the prompt on Dismiss and ×, and installUpdate shows it again", async () => {
    await offered();
    fireEvent.click(within(prompt()!).getByRole("button", { name: "Dismiss" }));
    expect(prompt()).toBeNull();
    expect(api.available?.version).toBe("1.2.0");
    const hold = core.holdNext("plugin:updater|download_and_install");
    await act(() => api.installUpdate());
    expect(prompt()).not.toBeNull();
    hold();
    await settle();
    fireEvent.click(within(prompt()!).getByRole("button", { name: "Close" }));
    expect(prompt()).toBeNull();
  });
});
