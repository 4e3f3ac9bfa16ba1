import { act, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";
import { AppNotificationsProvider, useAppNotifications } from "./AppNotificationsProvider";

const wrapper = ({ children }: { children: ReactNode }) => <AppNotificationsProvider>{children}</AppNotificationsProvider>;

describe("useAppNotifications", () => {
  it("fails outside its provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(() => useAppNotifications())).toThrow(
      "useAppNotifications must be used within AppNotificationsProvider",
    );
  });

  it("keeps the list right in memory when local storage refuses the write", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    const { result } = renderHook(() => useAppNotifications(), { wrapper });
    act(() => result.current.appendIdleBackup("/b/x.zip"));
    act(() => result.current.appendUpdateAvailable("2.0.0", { releaseNotesUrl: "https://x" }));
    expect(result.current.items.map((n) => n.kind)).toEqual(["update_available", "idle_backup"]);
    expect(result.current.unreadCount).toBe(2);
    act(() => result.current.markRead(result.current.items[1].id));
    expect(result.current.unreadCount).toBe(1);
  });

  it("loads the stored list once and saves what it appends", () => {
    localStorage.setItem(
      "tesmora-app-notifications-v1",
      JSON.stringify([{ id: "a", kind: "idle_backup", zipPath: "/a.zip", createdAt: 1, read: true }, { bogus: true }]),
    );
    const { result } = renderHook(() => useAppNotifications(), { wrapper });
    expect(result.current.items.map((n) => n.id)).toEqual(["a"]);
    act(() => result.current.appendCollaborationUpdate({ projectTitle: "P", libraryName: "L", authorName: "Ann", action: "shared" }));
    const saved = JSON.parse(localStorage.getItem("tesmora-app-notifications-v1")!);
    expect(saved).toHaveLength(2);
    expect(saved[0]).toMatchObject({ kind: "collaboration_update", authorName: "Ann", read: false });
  });
});
