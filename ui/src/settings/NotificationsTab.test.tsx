import { fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { CoreError } from "../bridge/testing/simulatedCore";
import { runGuideStaleCheck, STALE_LAST_NOTIFY_KEY } from "../reminders/runGuideStaleCheck";
import { renderInWindow } from "../testing/renderInWindow";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { SettingsScreen } from "./SettingsScreen";

async function openTab(core = startSimulatedCore()) {
  localStorage.setItem("settings_active_tab", "notifications");
  renderInWindow(<SettingsScreen />);
  await settle();
  return core;
}

const threshold = () => screen.getByRole("combobox", { name: "Treat a guide as “stale” after" }) as HTMLSelectElement;
const options = () => within(threshold()).getAllByRole("option").map((o) => o.textContent);
const toggle = (name: string) => screen.getByRole("switch", { name });
const checkNow = () => screen.getByRole("button", { name: /Check now|Checking…/ });

describe("Notifications tab", () => {
  it("offers a stored threshold beside the presets and only the presets after another choice", async () => {
    const core = startSimulatedCore();
    core.settings.set("guide_stale_reminder_days", "45");
    await openTab(core);
    expect(screen.getByRole("heading", { name: "Notification Settings" })).toBeInTheDocument();
    expect(threshold()).toHaveAttribute("id", "guide-stale-threshold-days");
    expect(options()).toEqual(["30 days since last edit", "45 days since last edit", "60 days since last edit", "90 days since last edit", "180 days since last edit", "365 days since last edit"]);
    expect(threshold().value).toBe("45");
    fireEvent.change(threshold(), { target: { value: "60" } });
    await settle();
    expect(core.settings.get("guide_stale_reminder_days")).toBe("60");
    expect(options()).toHaveLength(5);
  });

  it("reads a stored 5 as 14, offered first", async () => {
    const core = startSimulatedCore();
    core.settings.set("guide_stale_reminder_days", "5");
    await openTab(core);
    expect(options()[0]).toBe("14 days since last edit");
    expect(threshold().value).toBe("14");
  });

  it.each([
    ["appended one", (c: ReturnType<typeof startSimulatedCore>) => void c.guides.addGuide({ title: "Old", updated_at: "2020-01-01T00:00:00Z" }), "1 stale guide was added to notifications."],
    [
      "appended two",
      (c: ReturnType<typeof startSimulatedCore>) => {
        c.guides.addGuide({ title: "Old", updated_at: "2020-01-01T00:00:00Z" });
        c.guides.addGuide({ title: "Older", updated_at: "2019-01-01T00:00:00Z" });
      },
      "2 stale guides were added to notifications.",
    ],
    ["no_stale", (c: ReturnType<typeof startSimulatedCore>) => void c.guides.addGuide({ title: "New", updated_at: new Date().toISOString() }), "No guides match your staleness threshold right now."],
    ["no_guides", () => {}, "There are no guides to scan."],
    [
      "error",
      (c: ReturnType<typeof startSimulatedCore>) =>
        void c.on("get_projects", () => {
          throw new CoreError("database is locked");
        }),
      "The scan failed. Try again once the library has finished loading.",
    ],
  ])("Check now shows the message of %s and leaves the automatic pause alone", async (_name, arrange, message) => {
    const core = startSimulatedCore();
    localStorage.setItem(STALE_LAST_NOTIFY_KEY, String(Date.now()));
    await openTab(core);
    arrange(core);
    fireEvent.click(checkNow());
    await settle();
    expect(screen.getByRole("status")).toHaveTextContent(message);
    expect(localStorage.getItem(STALE_LAST_NOTIFY_KEY)).not.toBeNull();
  });

  it("shows busy while the automatic scan runs", async () => {
    const core = startSimulatedCore();
    core.guides.addGuide({ title: "Old", updated_at: "2020-01-01T00:00:00Z" });
    const release = core.holdNext("get_projects");
    // The automatic scan of the runner is not mounted here: start one by hand.
    const automatic = runGuideStaleCheck({ thresholdDays: 90, bypassCooldown: false, appendGuideStaleReview: () => {} });
    await openTab(core);
    fireEvent.click(checkNow());
    await settle();
    expect(screen.getByRole("status")).toHaveTextContent("Another staleness scan is running. Try again in a moment.");
    release();
    await automatic;
  });

  it("turning the reminder off clears the result and dims the threshold and Check now; a failed write springs back with the error", async () => {
    const core = startSimulatedCore();
    await openTab(core);
    fireEvent.click(checkNow());
    await settle();
    expect(screen.getByRole("status")).toHaveTextContent("There are no guides to scan.");
    fireEvent.click(toggle("Stale guide reminders"));
    await settle();
    expect(screen.queryByRole("status")).toBeNull();
    expect(toggle("Stale guide reminders")).toHaveAttribute("aria-checked", "false");
    expect(threshold()).toBeDisabled();
    expect(checkNow()).toBeDisabled();
    expect(core.settings.get("guide_stale_reminder_enabled")).toBe("false");

    core.once("set_setting", () => {
      throw new CoreError("attempt to write a readonly database");
    });
    fireEvent.click(toggle("Automatic backup completion"));
    await settle();
    expect(screen.getByRole("alert")).toHaveTextContent("attempt to write a readonly database");
    expect(toggle("Automatic backup completion")).toHaveAttribute("aria-checked", "true");
    // The next change clears the line.
    fireEvent.click(toggle("Stale guide reminders"));
    await settle();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("keeps its switches disabled until read, except the team-library ones, which change only after the write", async () => {
    const core = startSimulatedCore();
    const reads: (() => void)[] = [];
    core.on("get_setting", ({ key }) => new Promise((resolve) => reads.push(() => resolve(core.settings.get(key as string) ?? null))));
    await openTab(core);
    expect(toggle("Stale guide reminders")).toBeDisabled();
    expect(toggle("Automatic backup completion")).toBeDisabled();
    for (const name of ["New shared guides", "Shared guide updates", "Shared guide deletions"]) expect(toggle(name)).toBeEnabled();
    reads.forEach((answer) => answer());
    await settle();
    expect(toggle("Stale guide reminders")).toBeEnabled();
    expect(toggle("Automatic backup completion")).toBeEnabled();

    const hold = core.holdNext("set_setting");
    fireEvent.click(toggle("Shared guide updates"));
    await settle();
    expect(toggle("Shared guide updates")).toHaveAttribute("aria-checked", "true");
    hold();
    await settle();
    expect(toggle("Shared guide updates")).toHaveAttribute("aria-checked", "false");
    expect(core.settings.get("collaboration_notify_updated")).toBe("false");
    const writes = core.calls.filter((c) => c.cmd === "set_setting").length;
    core.once("set_setting", () => {
      throw new CoreError("disk full");
    });
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    fireEvent.click(toggle("New shared guides"));
    await settle();
    expect(core.calls.filter((c) => c.cmd === "set_setting")).toHaveLength(writes + 1);
    expect(toggle("New shared guides")).toHaveAttribute("aria-checked", "true");
    expect(screen.queryByRole("alert")).toBeNull();
    expect(errors).toHaveBeenCalledWith("Failed to update notify shared setting:", "disk full");
  });
});
