import { act, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { describe, expect, it, vi } from "vitest";
import { AppNotificationsProvider, useAppNotifications } from "../notifications/AppNotificationsProvider";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { ToastProvider, useToast } from "../toasts/ToastProvider";
import { CollaborationProvider, useCollaboration } from "./CollaborationProvider";

const wrapper = ({ children }: { children: ReactNode }) => (
  <ToastProvider>
    <AppNotificationsProvider>
      <CollaborationProvider>{children}</CollaborationProvider>
    </AppNotificationsProvider>
  </ToastProvider>
);

function useBoth() {
  return { team: useCollaboration(), notifications: useAppNotifications(), toasts: useToast() };
}

async function start() {
  const core = startSimulatedCore();
  const library = core.team.addLibrary("Finance", "/srv/team/finance");
  const existing = core.team.addShared(library.id, { title: "Expenses" });
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
  const hook = renderHook(useBoth, { wrapper });
  await settle();
  const actions = () => hook.result.current.notifications.items.map((n) => (n.kind === "collaboration_update" ? `${n.action} ${n.projectTitle} in ${n.libraryName}` : n.kind));
  const registryUpdated = async (id = library.id) => {
    act(() => core.emit("collaboration_registry_updated", id));
    await settle();
  };
  const poll = async () => {
    act(() => vi.advanceTimersByTime(1000));
    await settle();
  };
  return { core, library, existing, hook, actions, registryUpdated, poll };
}

describe("CollaborationProvider", () => {
  it("fails outside its provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(() => useCollaboration())).toThrow("useCollaboration must be used within a CollaborationProvider");
  });

  it("loads the libraries and their guides, and announces a teammate's new guide but not this machine's", async () => {
    const { core, library, hook, actions, registryUpdated } = await start();
    expect(hook.result.current.team.libraries).toEqual([library]);
    expect(hook.result.current.team.remoteGuides[library.id].map((g) => g.title)).toEqual(["Expenses"]);
    expect(actions()).toEqual([]);
    core.team.addShared(library.id, { title: "Payroll", last_author: "Zoë" });
    core.team.addShared(library.id, { title: "Mine", author_machine_id: "machine-1", last_machine_id: "machine-1" });
    await registryUpdated();
    expect(actions()).toEqual(["shared Payroll in Finance"]);
    expect(hook.result.current.notifications.items[0]).toMatchObject({ authorName: "Zoë" });
  });

  it("keeps changes first seen by the poll for the next refresh that announces", async () => {
    const { core, library, existing, hook, actions, poll, registryUpdated } = await start();
    existing.collaboration_version = 2;
    core.team.addShared(library.id, { title: "Payroll" });
    await poll();
    expect(hook.result.current.team.remoteGuides[library.id]).toHaveLength(2);
    expect(actions()).toEqual([]);
    await registryUpdated();
    expect(actions().sort()).toEqual(["shared Payroll in Finance", "updated Expenses in Finance"]);
    // Announced once: the next refresh finds nothing new.
    await registryUpdated();
    expect(actions()).toHaveLength(2);
  });

  it("announces a teammate's deletion 5 s after the refresh that missed it, and a guide back in time as an update", async () => {
    const { core, library, existing, actions, registryUpdated, poll } = await start();
    const shared = core.team.guidesOf.get(library.id)!;
    shared.splice(0, 1);
    await registryUpdated();
    act(() => vi.advanceTimersByTime(4999));
    expect(actions()).toEqual([]);
    // Back, as a publish swaps the guide's folder: one update, no deletion.
    shared.push(existing);
    await registryUpdated();
    act(() => vi.advanceTimersByTime(5000));
    expect(actions()).toEqual(["updated Expenses in Finance"]);

    // Gone again, and back only in a poll: the deletion still comes.
    shared.splice(0, 1);
    await registryUpdated();
    shared.push(existing);
    await poll();
    act(() => vi.advanceTimersByTime(5000));
    expect(actions()).toEqual(["deleted Expenses in Finance", "updated Expenses in Finance"]);
  });

  it("names nobody for a deletion, and announces nothing of a move made here", async () => {
    const { core, library, existing, hook, actions, registryUpdated } = await start();
    existing.last_author = "Ann";
    core.team.guidesOf.get(library.id)!.splice(0, 1);
    await registryUpdated();
    act(() => vi.advanceTimersByTime(5000));
    expect(actions()).toEqual(["deleted Expenses in Finance"]);
    expect(hook.result.current.notifications.items[0]).not.toHaveProperty("authorName");

    // This page moves a guide in and another out: nothing of either is told.
    const moved = core.team.addShared(library.id, { title: "Payroll", last_author: "Ann" });
    act(() => hook.result.current.team.noteOwnChange(library.id, moved.id));
    await registryUpdated();
    core.team.guidesOf.get(library.id)!.splice(0, 1);
    await registryUpdated();
    act(() => vi.advanceTimersByTime(5000));
    expect(actions()).toEqual(["deleted Expenses in Finance"]);
  });

  it("reads the deleted flag when the timer fires, and names an unregistered library Library", async () => {
    const { core, library, hook, actions, registryUpdated } = await start();
    core.team.guidesOf.get(library.id)!.splice(0, 1);
    await registryUpdated();
    await act(() => hook.result.current.team.setNotifyDeleted(false));
    act(() => vi.advanceTimersByTime(5000));
    expect(actions()).toEqual([]);

    const other = core.team.addLibrary("Sales", "/srv/team/sales");
    core.team.addShared(other.id, { title: "Quotes" });
    await registryUpdated(other.id);
    core.team.addShared(other.id, { title: "Leads" });
    await registryUpdated(other.id);
    expect(actions()).toEqual(["shared Leads in Library"]);
  });

  it("queues lock requests per guide and tells a refusal from a failure", async () => {
    const { core, library, existing, hook } = await start();
    core.team.lockAnswers = [true, false, "The team folder is offline or unreachable. Wait until it syncs, then try again."];
    const release = core.holdNext("acquire_edit_lock");
    vi.spyOn(console, "error").mockImplementation(() => {});
    let first!: Promise<unknown>;
    let second!: Promise<unknown>;
    let third!: Promise<unknown>;
    act(() => {
      first = hook.result.current.team.requestLock(library.id, existing.id);
      second = hook.result.current.team.acquireLock(library.id, existing.id);
      third = hook.result.current.team.requestLock(library.id, existing.id);
    });
    await settle();
    expect(core.callsOf("acquire_edit_lock")).toHaveLength(1);
    release();
    expect(await first).toEqual({ status: "granted" });
    expect(await second).toBe(false);
    expect(await third).toEqual({ status: "failed", error: "The team folder is offline or unreachable. Wait until it syncs, then try again." });
    expect(core.callsOf("acquire_edit_lock")).toEqual(Array(3).fill({ libraryId: library.id, projectId: existing.id }));
  });

  it("keeps the shared lists as they are when a poll finds nothing new", async () => {
    const { core, library, hook, poll } = await start();
    const before = hook.result.current.team.remoteGuides;
    await poll();
    await poll();
    expect(hook.result.current.team.remoteGuides).toBe(before);
    core.team.addShared(library.id, { title: "Payroll" });
    await poll();
    expect(hook.result.current.team.remoteGuides).not.toBe(before);
    expect(hook.result.current.team.remoteGuides[library.id]).toHaveLength(2);
  });

  it("polls by version, so an unchanged list is neither sent nor drawn again", async () => {
    const { core, library, hook, poll } = await start();
    await poll();
    const shown = hook.result.current.team.remoteGuides;
    const shownAvailability = hook.result.current.team.availability;
    core.team.unchangedAnswers.splice(0);
    await poll();
    await poll();
    expect(core.team.unchangedAnswers).toEqual([
      `get_projects ${library.id}`,
      `get_shared_guide_availability ${library.id}`,
      `get_projects ${library.id}`,
      `get_shared_guide_availability ${library.id}`,
    ]);
    expect(core.callsOf("get_projects").at(-1)).toEqual({ libraryId: library.id, sinceVersion: expect.stringMatching(/^v\d+$/) });
    expect(hook.result.current.team.remoteGuides).toBe(shown);
    expect(hook.result.current.team.availability).toBe(shownAvailability);
    core.team.addShared(library.id, { title: "Payroll" });
    await poll();
    expect(hook.result.current.team.remoteGuides[library.id].map((g) => g.title).sort()).toEqual(["Expenses", "Payroll"]);
    expect(Object.keys(hook.result.current.team.availability[library.id])).toHaveLength(2);
  });

  it("tells at once of edits that were kept instead of published, and keeps a notice", async () => {
    const { core, library, hook } = await start();
    const message = "This guide was changed on another machine meanwhile, so these edits were not published. They are kept in /w/g.db.outdated-1";
    act(() => core.emit("collaboration_edits_set_aside", { libraryId: library.id, projectId: "g-1", title: "Expenses", message }));
    // A payload without its text is not shown.
    act(() => core.emit("collaboration_edits_set_aside", { libraryId: library.id, projectId: "g-1", title: "Expenses" }));
    await settle();
    expect(hook.result.current.toasts.toasts.map((t) => [t.message, t.tone])).toEqual([[message, "warning"]]);
    expect(hook.result.current.notifications.items).toEqual([
      expect.objectContaining({ kind: "edits_set_aside", libraryId: library.id, projectId: "g-1", projectTitle: "Expenses", message, read: false }),
    ]);
    // Edits that stay in the team folder: told, with nothing to restore.
    act(() => core.emit("collaboration_edits_set_aside", { libraryId: library.id, projectId: "g-1", title: "Expenses", message: "Kept as a guide of its own", restorable: false }));
    await settle();
    expect(hook.result.current.notifications.items[0]).toEqual(expect.objectContaining({ message: "Kept as a guide of its own", restorable: false }));
  });

  it("is not cloud-ready before the availability has arrived", async () => {
    const core = startSimulatedCore();
    const library = core.team.addLibrary("Finance", "/srv/team/finance");
    const guide = core.team.addShared(library.id, { title: "Expenses" });
    const release = core.holdNext("get_shared_guide_availability");
    const { result } = renderHook(useBoth, { wrapper });
    await settle();
    expect(result.current.team.isSharedGuideCloudReady(library.id, guide.id)).toBe(false);
    release();
    await settle();
    await settle();
    expect(result.current.team.isSharedGuideCloudReady(library.id, guide.id)).toBe(true);
  });
});
