import { act, fireEvent, renderHook, screen, within } from "@testing-library/react";
import type { ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";
import { MainWindowProviders } from "../app/MainWindowProviders";
import { ToastProvider } from "../toasts/ToastProvider";
import { CoreError } from "../bridge/testing/simulatedCore";
import { useAppNotifications } from "../notifications/AppNotificationsProvider";
import { renderInWindow } from "../testing/renderInWindow";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { useBackupCompletionNotifications } from "./BackupCompletionNotificationsProvider";
import { GuideStaleReminderRunner } from "./GuideStaleReminderRunner";
import { useGuideStaleReminder } from "./GuideStaleReminderProvider";
import { IdleBackupToast } from "./IdleBackupToast";
import { STALE_LAST_NOTIFY_KEY } from "./runGuideStaleCheck";

const wrapper = ({ children }: { children: ReactNode }) => (
  <ToastProvider>
    <MainWindowProviders>{children}</MainWindowProviders>
  </ToastProvider>
);

function useBoth() {
  return { stale: useGuideStaleReminder(), notices: useBackupCompletionNotifications(), notifications: useAppNotifications() };
}

describe("reminder providers", () => {
  it.each([
    ["useGuideStaleReminder", () => useGuideStaleReminder(), "useGuideStaleReminder must be used within GuideStaleReminderProvider"],
    [
      "useBackupCompletionNotifications",
      () => useBackupCompletionNotifications(),
      "useBackupCompletionNotifications must be used within BackupCompletionNotificationsProvider",
    ],
  ] as [string, () => unknown, string][])("%s fails outside its provider", (_name, hook, text) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(hook)).toThrow(text);
  });

  it("read their settings once, defaults until then and when the read fails", async () => {
    const core = startSimulatedCore();
    core.settings.set("guide_stale_reminder_enabled", "false");
    core.settings.set("guide_stale_reminder_days", "45 days");
    core.settings.set("backup_completion_notifications_enabled", "");
    const { result } = renderHook(useBoth, { wrapper });
    expect(result.current.stale).toMatchObject({ hydrated: false, guideStaleReminderEnabled: true, guideStaleThresholdDays: 90 });
    expect(result.current.notices).toMatchObject({ hydrated: false, backupCompletionNotificationsEnabled: true });
    await settle();
    expect(result.current.stale).toMatchObject({ hydrated: true, guideStaleReminderEnabled: false, guideStaleThresholdDays: 45 });
    expect(result.current.notices).toMatchObject({ hydrated: true, backupCompletionNotificationsEnabled: false });

    const failing = startSimulatedCore();
    failing.on("get_setting", () => {
      throw new CoreError("database is locked");
    });
    failing.settings.set("guide_stale_reminder_days", "30");
    const second = renderHook(useBoth, { wrapper });
    await settle();
    expect(second.result.current.stale).toMatchObject({ hydrated: true, guideStaleReminderEnabled: true, guideStaleThresholdDays: 90 });
    expect(second.result.current.notices).toMatchObject({ hydrated: true, backupCompletionNotificationsEnabled: true });
  });

  it("change at once, store the clamped value, and spring back when the write fails", async () => {
    const core = startSimulatedCore();
    const { result } = renderHook(useBoth, { wrapper });
    await settle();
    await act(() => result.current.stale.setGuideStaleThresholdDays(9999.5));
    expect(result.current.stale.guideStaleThresholdDays).toBe(730);
    expect(core.settings.get("guide_stale_reminder_days")).toBe("730");
    await act(() => result.current.notices.setBackupCompletionNotificationsEnabled(false));
    expect(core.settings.get("backup_completion_notifications_enabled")).toBe("false");

    core.once("set_setting", () => {
      throw new CoreError("disk full");
    });
    const release = core.holdNext("set_setting");
    let failure: unknown = null;
    let pending!: Promise<void>;
    act(() => {
      pending = result.current.stale.setGuideStaleReminderEnabled(false).catch((e) => void (failure = e));
    });
    // Shown at once, before the write has answered.
    await settle();
    expect(result.current.stale.guideStaleReminderEnabled).toBe(false);
    release();
    await act(() => pending);
    expect(failure).toBe("disk full");
    expect(result.current.stale.guideStaleReminderEnabled).toBe(true);
    expect(core.settings.has("guide_stale_reminder_enabled")).toBe(false);
  });
});

describe("GuideStaleReminderRunner", () => {
  it("scans once the settings are read, again when the reminder is turned back on, and never while off", async () => {
    const core = startSimulatedCore();
    core.guides.addGuide({ title: "Old guide", updated_at: "2020-01-01T00:00:00Z" });
    core.settings.set("guide_stale_reminder_enabled", "false");
    const { result } = renderHook(useBoth, {
      wrapper: ({ children }) => (
        <ToastProvider>
          <MainWindowProviders>
            <GuideStaleReminderRunner />
            {children}
          </MainWindowProviders>
        </ToastProvider>
      ),
    });
    await settle();
    expect(core.callsOf("get_projects")).toEqual([]);
    await act(() => result.current.stale.setGuideStaleReminderEnabled(true));
    await settle();
    expect(core.callsOf("get_projects")).toEqual([{ libraryId: "local" }]);
    expect(result.current.notifications.items).toMatchObject([{ kind: "guide_stale_review", staleGuideCount: 1, sampleTitles: ["Old guide"] }]);
    // Within the cooldown a visible document, or a new threshold, adds nothing.
    act(() => void document.dispatchEvent(new Event("visibilitychange")));
    await act(() => result.current.stale.setGuideStaleThresholdDays(30));
    await settle();
    expect(result.current.notifications.items).toHaveLength(1);
    // Once the cooldown is over, the document becoming visible looks again.
    localStorage.removeItem(STALE_LAST_NOTIFY_KEY);
    act(() => void document.dispatchEvent(new Event("visibilitychange")));
    await settle();
    expect(result.current.notifications.items).toHaveLength(2);
  });
});

describe("IdleBackupToast", () => {
  function renderToast() {
    let notifications!: ReturnType<typeof useAppNotifications>;
    function Capture() {
      notifications = useAppNotifications();
      return null;
    }
    renderInWindow(
      <>
        <Capture />
        <IdleBackupToast />
      </>,
    );
    return () => notifications;
  }

  it("shows the last of two backups for 6.5 s after it and adds a notification for each", async () => {
    const core = startSimulatedCore();
    const notifications = renderToast();
    await settle();
    vi.useFakeTimers();
    act(() => core.emit("idle_backup_complete", { zip_path: "/home/ann/Backups/first.zip", lastSuccessUnixSecs: 1 }));
    act(() => vi.advanceTimersByTime(3000));
    act(() => core.emit("idle_backup_complete", { zip_path: "C:\\Backups\\Tesmora_backup_ann.zip", lastSuccessUnixSecs: 2 }));
    const toast = screen.getByTestId("idle-backup-toast");
    expect(toast).toHaveAttribute("role", "status");
    expect(within(toast).getByText("Automatic backup complete")).toBeInTheDocument();
    expect(within(toast).getByText("Tesmora_backup_ann.zip")).toHaveAttribute("title", "C:\\Backups\\Tesmora_backup_ann.zip");
    expect(notifications().items.map((n) => (n.kind === "idle_backup" ? n.zipPath : n.kind))).toEqual([
      "C:\\Backups\\Tesmora_backup_ann.zip",
      "/home/ann/Backups/first.zip",
    ]);
    act(() => vi.advanceTimersByTime(6499));
    expect(screen.getByTestId("idle-backup-toast")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByTestId("idle-backup-toast")).toBeNull();
  });

  it("opens the folder and stays, closes at once, and ignores payloads without a path", async () => {
    const core = startSimulatedCore();
    const notifications = renderToast();
    await settle();
    for (const payload of [null, {}, { zip_path: "" }, { zip_path: 7 }]) act(() => core.emit("idle_backup_complete", payload));
    expect(screen.queryByTestId("idle-backup-toast")).toBeNull();
    expect(notifications().items).toEqual([]);
    act(() => core.emit("idle_backup_complete", { zip_path: "/b/x.zip" }));
    fireEvent.click(screen.getByRole("button", { name: "Open Folder" }));
    await settle();
    expect(core.callsOf("open_folder")).toEqual([{ path: "/b/x.zip" }]);
    expect(screen.getByTestId("idle-backup-toast")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(screen.queryByTestId("idle-backup-toast")).toBeNull();
  });

  it("does nothing at all while backup notices are off", async () => {
    const core = startSimulatedCore();
    core.settings.set("backup_completion_notifications_enabled", "false");
    const notifications = renderToast();
    await settle();
    act(() => core.emit("idle_backup_complete", { zip_path: "/b/x.zip" }));
    expect(screen.queryByTestId("idle-backup-toast")).toBeNull();
    expect(notifications().items).toEqual([]);
  });
});
