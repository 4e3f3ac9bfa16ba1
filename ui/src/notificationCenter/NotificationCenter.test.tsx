import { fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { CoreError } from "../bridge/testing/simulatedCore";
import { onLocalGuidesChanged } from "../ipc/localGuidesChanged";
import { ToastProvider } from "../toasts/ToastProvider";
import { ToastViewport } from "../toasts/ToastViewport";
import { UpdateContext, type UpdateApi } from "../update/updateContext";
import { AppNotificationsProvider } from "../notifications/AppNotificationsProvider";
import { NotificationCenter, badgeText } from "./NotificationCenter";
import type { AppNotification } from "../notifications/notificationTypes";

const KEY = "tesmora-app-notifications-v1";
const minutesAgo = (m: number) => Date.now() - m * 60_000;

function entry(fields: Partial<AppNotification> & Pick<AppNotification, "kind">, i = 0): AppNotification {
  return { id: `id-${i}`, createdAt: minutesAgo(5), read: false, ...fields } as AppNotification;
}

function renderCenter(stored: AppNotification[], update: UpdateApi | null = null) {
  localStorage.setItem(KEY, JSON.stringify(stored));
  render(
    <ToastProvider>
      <UpdateContext.Provider value={update}>
        <div>
          <p>outside</p>
          <AppNotificationsProvider>
            <NotificationCenter />
          </AppNotificationsProvider>
        </div>
      </UpdateContext.Provider>
      <ToastViewport />
    </ToastProvider>,
  );
}

const bell = () => screen.getByRole("button", { name: /^Open notifications/ });
const panel = () => screen.getByRole("dialog", { name: "Notifications" });
const saved = () => JSON.parse(localStorage.getItem(KEY) ?? "[]") as AppNotification[];

describe("NotificationCenter", () => {
  it("opens an empty panel with both actions disabled", () => {
    renderCenter([]);
    expect(bell()).toHaveAttribute("aria-expanded", "false");
    expect(screen.queryByTestId("notification-badge")).toBeNull();
    expect(bell()).toHaveAccessibleName("Open notifications");
    fireEvent.click(bell());
    expect(bell()).toHaveAttribute("aria-expanded", "true");
    expect(within(panel()).getByText("No notifications.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Mark all read" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Clear all" })).toBeDisabled();
    fireEvent.click(bell());
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("counts unread entries on the bell", () => {
    renderCenter([
      entry({ kind: "idle_backup", zipPath: "/b/1.zip" }, 1),
      entry({ kind: "idle_backup", zipPath: "/b/2.zip", read: true }, 2),
      entry({ kind: "idle_backup", zipPath: "/b/3.zip" }, 3),
    ]);
    expect(screen.getByTestId("notification-badge")).toHaveTextContent("2");
    expect(bell()).toHaveAccessibleName("Open notifications (2)");
  });

  it.each([
    [1, "1"],
    [99, "99"],
    [100, "99+"],
  ])("writes a count of %i as %s", (count, text) => {
    expect(badgeText(count)).toBe(text);
  });

  it("marks all read, removes and clears, saving each change", () => {
    renderCenter([
      entry({ kind: "idle_backup", zipPath: "/b/1.zip" }, 1),
      entry({ kind: "idle_backup", zipPath: "/b/2.zip" }, 2),
    ]);
    fireEvent.click(bell());
    fireEvent.click(screen.getByRole("button", { name: "Mark all read" }));
    expect(screen.queryByTestId("notification-badge")).toBeNull();
    expect(saved().every((n) => n.read)).toBe(true);
    fireEvent.click(screen.getAllByRole("button", { name: "Remove this notification" })[0]);
    expect(saved().map((n) => n.id)).toEqual(["id-2"]);
    // A press on a delete button inside the panel leaves it open.
    expect(panel()).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Clear all" }));
    expect(saved()).toEqual([]);
    expect(within(panel()).getByText("No notifications.")).toBeInTheDocument();
  });

  it("closes on a mouse press outside the bell and the panel", () => {
    renderCenter([]);
    fireEvent.click(bell());
    fireEvent.mouseDown(panel());
    expect(panel()).toBeInTheDocument();
    fireEvent.mouseDown(screen.getByText("outside"));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("shows a backup entry by its file name, marks it read and opens its folder", async () => {
    const core = startSimulatedCore();
    renderCenter([entry({ kind: "idle_backup", zipPath: "C:\\Backups\\\\Tesmora//Tesmora_backup.zip" })]);
    fireEvent.click(bell());
    const name = screen.getByText("Tesmora_backup.zip");
    expect(name).toHaveAttribute("title", "C:\\Backups\\\\Tesmora//Tesmora_backup.zip");
    expect(screen.getByText("Automatic backup complete")).toBeInTheDocument();
    expect(screen.getByText("5 minutes ago")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Open Folder" }));
    await settle();
    expect(core.callsOf("open_folder")).toEqual([{ path: "C:\\Backups\\\\Tesmora//Tesmora_backup.zip" }]);
    expect(saved()[0].read).toBe(true);
  });

  it("marks an entry read with Enter on it", () => {
    renderCenter([entry({ kind: "idle_backup", zipPath: "/b/x.zip" })]);
    fireEvent.click(bell());
    fireEvent.keyDown(screen.getByText("x.zip").parentElement!, { key: "Enter" });
    expect(screen.queryByTestId("unread-dot")).toBeNull();
  });

  it.each([
    ["shared", "Ann", "New shared guide", 'Guide "Onboarding" was shared in Finance', "Shared by Ann"],
    ["deleted", "Bob", "Shared guide removed", 'Guide "Onboarding" was removed from Finance', "Deleted by Bob"],
    ["updated", undefined, "Shared guide updated", 'Guide "Onboarding" was updated in Finance', null],
  ] as const)("shows a %s team-library entry", (action, authorName, title, text, byLine) => {
    renderCenter([entry({ kind: "collaboration_update", projectTitle: "Onboarding", libraryName: "Finance", authorName, action })]);
    fireEvent.click(bell());
    expect(screen.getByText(title)).toBeInTheDocument();
    expect(screen.getByText(text)).toBeInTheDocument();
    if (byLine) expect(screen.getByText(byLine)).toBeInTheDocument();
    else expect(screen.queryByText(/ by /)).toBeNull();
  });

  it("opens a stale-guide entry's list, remembering it while the page runs", () => {
    renderCenter([
      entry({ kind: "guide_stale_review", staleGuideCount: 3, thresholdDays: 90, sampleTitles: ["Old one", "", "Older"] } as never),
    ]);
    fireEvent.click(bell());
    expect(screen.getByText("3 guides have not been edited in over 90 days. Please review them as soon as possible.")).toBeInTheDocument();
    const toggle = screen.getByRole("button", { name: /Guides may need a review/ });
    expect(screen.getByText("Click to show every guide.")).toBeInTheDocument();
    fireEvent.click(toggle);
    const list = screen.getByRole("list", { name: "Guides that need a review" });
    expect(within(list).getAllByRole("listitem").map((li) => li.textContent)).toEqual(["Old one", "—", "Older"]);
    expect(screen.getByText("Click to collapse")).toBeInTheDocument();
    expect(saved()[0].read).toBe(true);
    fireEvent.click(bell());
    fireEvent.click(bell());
    expect(screen.getByRole("list", { name: "Guides that need a review" })).toBeInTheDocument();
  });

  it("offers Install now on an update entry only when updates can be installed", () => {
    const installUpdate = vi.fn(async () => ({ started: true }));
    const update: UpdateApi = { available: null, checkForUpdates: vi.fn(), installUpdate };
    renderCenter([entry({ kind: "update_available", version: "1.1.0" })], update);
    fireEvent.click(bell());
    expect(screen.getByText("1.1.0")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Install now" }));
    expect(installUpdate).toHaveBeenCalledTimes(1);
    expect(saved()[0].read).toBe(true);
  });

  it("leaves Install now out without an update provider", () => {
    renderCenter([entry({ kind: "update_available", version: "1.1.0" })]);
    fireEvent.click(bell());
    expect(screen.getByText("1.1.0")).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Install now" })).toBeNull();
  });

  it("brings kept edits back as a local guide from their notice, and keeps the notice when that fails", async () => {
    const core = startSimulatedCore();
    const message = "Another machine took this guide over, so your edits were not published. They are kept in /w/g.db.outdated-1";
    renderCenter([entry({ kind: "edits_set_aside", libraryId: "lib-1", projectId: "g-1", projectTitle: "Expenses", message })]);
    fireEvent.click(bell());
    expect(within(panel()).getByText('Edits to "Expenses" were not published')).toBeInTheDocument();
    expect(within(panel()).getByText(message)).toBeInTheDocument();

    const listed = vi.fn();
    const stopListening = onLocalGuidesChanged(listed);
    core.once("restore_set_aside_edits", () => {
      throw new CoreError("No kept edits of this guide were found.");
    });
    fireEvent.click(within(panel()).getByRole("button", { name: "Restore as a local guide" }));
    await settle();
    expect(screen.getByText("No kept edits of this guide were found.")).toBeInTheDocument();
    expect(saved()).toHaveLength(1);
    expect(listed).not.toHaveBeenCalled();

    const asked = vi.fn(() => ({ id: "g-2", title: "Expenses (my edits)" }));
    core.on("restore_set_aside_edits", asked);
    fireEvent.click(within(panel()).getByRole("button", { name: "Restore as a local guide" }));
    await settle();
    expect(asked).toHaveBeenCalledWith({ libraryId: "lib-1", projectId: "g-1" });
    expect(screen.getByText('Your edits are in My Guides as "Expenses (my edits)".')).toBeInTheDocument();
    expect(saved()).toEqual([]);
    // My Guides lists the new guide.
    expect(listed).toHaveBeenCalledTimes(1);
    stopListening();
  });

  // Both versions stayed in the team folder (one as a guide of its own):
  // the notice tells, with nothing to restore.
  it("offers no restore for edits that stay in the team folder", () => {
    startSimulatedCore();
    const message = "Two versions of this guide met in the team folder. The other one is kept as a guide of its own: Expenses (Dirk's conflicted copy)";
    renderCenter([entry({ kind: "edits_set_aside", libraryId: "lib-1", projectId: "g-1", projectTitle: "Expenses", message, restorable: false })]);
    fireEvent.click(bell());
    expect(within(panel()).getByText('Both versions of "Expenses" were kept')).toBeInTheDocument();
    expect(within(panel()).getByText(message)).toBeInTheDocument();
    expect(within(panel()).queryByRole("button", { name: "Restore as a local guide" })).toBeNull();
  });
});
