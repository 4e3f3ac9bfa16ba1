import { act, fireEvent, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { renderInWindow } from "../testing/renderInWindow";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { GuideEditor } from "./GuideEditor";
import { LOCK_RENEW_MS, LOCK_RETRY_MS } from "./useSharedGuideLock";

async function openShared(fields: Record<string, unknown> = {}, answers: (boolean | string)[] = []) {
  const core = startSimulatedCore();
  const library = core.team.addLibrary("Finance", "/srv/team/finance");
  const guide = core.team.addShared(library.id, { title: "Expenses", ...fields });
  core.team.lockAnswers = answers;
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
  const onBack = vi.fn();
  renderInWindow(<GuideEditor project={{ ...guide, libraryId: library.id, libraryName: "Finance" }} onBack={onBack} onUpdateProject={vi.fn()} onToggleRecording={vi.fn()} />);
  await settle();
  await settle();
  const lockCalls = (cmd: string) => core.callsOf(cmd).length;
  const advance = async (ms: number) => {
    act(() => vi.advanceTimersByTime(ms));
    await settle();
    await settle();
  };
  return { core, library, guide, onBack, lockCalls, advance };
}

const toastTexts = () => screen.queryAllByRole("status").map((toast) => toast.textContent);
const editorShown = () => screen.queryAllByText("Team Auto-sync").length > 0;

describe("shared-guide editing", () => {
  it("waits behind the spinner for the lock, then edits, renews every 30 s and hands the lock back once", async () => {
    const core = startSimulatedCore();
    const library = core.team.addLibrary("Finance", "/srv/team/finance");
    const guide = core.team.addShared(library.id, { title: "Expenses" });
    const release = core.holdNext("acquire_edit_lock");
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
    const onBack = vi.fn();
    renderInWindow(<GuideEditor project={{ ...guide, libraryId: library.id }} onBack={onBack} onUpdateProject={vi.fn()} onToggleRecording={vi.fn()} />);
    await settle();
    expect(screen.getByRole("status")).toHaveAttribute("aria-busy", "true");
    expect(core.callsOf("get_steps")).toEqual([]);
    release();
    await settle();
    await settle();
    expect(editorShown()).toBe(true);
    expect(core.callsOf("get_steps")).toEqual([{ projectId: guide.id, libraryId: library.id }]);
    act(() => vi.advanceTimersByTime(LOCK_RENEW_MS));
    await settle();
    expect(core.callsOf("acquire_edit_lock")).toHaveLength(2);
    fireEvent.click(screen.getByRole("button", { name: "Back to My Guides" }));
    await settle();
    expect(onBack).toHaveBeenCalledOnce();
    expect(core.callsOf("release_edit_lock")).toEqual([{ libraryId: library.id, projectId: guide.id }]);
    act(() => vi.advanceTimersByTime(LOCK_RENEW_MS * 2));
    expect(core.callsOf("acquire_edit_lock")).toHaveLength(2);
    expect(core.callsOf("release_edit_lock")).toHaveLength(1);
  });

  it("goes back with Locked by a teammate when the lock is refused", async () => {
    const { core, onBack } = await openShared({}, [false]);
    expect(onBack).toHaveBeenCalledOnce();
    expect(core.callsOf("abandon_edit_lock")).toHaveLength(1);
    expect(toastTexts()).toContain("Locked by a teammate");
  });

  it("sends no request for a guide another machine holds, and names the holder", async () => {
    const expires = new Date(Date.now() + 600_000).toISOString();
    const { core, onBack } = await openShared({ lock_machine_id: "machine-2", lock_display_name: "Bram", lock_expires_at: expires });
    expect(core.callsOf("acquire_edit_lock")).toEqual([]);
    expect(core.callsOf("abandon_edit_lock")).toHaveLength(1);
    expect(toastTexts()).toContain("Locked by Bram");
    expect(onBack).toHaveBeenCalledOnce();
  });

  it("keeps the working copy through a failed renewal: read-only, asked again, editable once held", async () => {
    const offline = "The team folder is offline or unreachable. Wait until it syncs, then try again.";
    const { core, onBack, advance } = await openShared({}, [true, offline, true]);
    expect(editorShown()).toBe(true);
    await advance(LOCK_RENEW_MS);
    expect(core.callsOf("acquire_edit_lock")).toHaveLength(2);
    expect(onBack).not.toHaveBeenCalled();
    expect(core.callsOf("abandon_edit_lock")).toEqual([]);
    // Paused, and shown to be: a line says why, and the guide takes no input.
    const paused = "The team folder cannot be reached, so editing is paused. Your changes so far are kept; editing resumes when the folder is back.";
    expect(screen.getByText(paused)).toBeInTheDocument();
    expect(editorShown()).toBe(false);
    expect(screen.getByText("Expenses").closest("[inert]")).not.toBeNull();
    expect(screen.getByRole("button", { name: "Start Capture" })).toBeDisabled();
    await advance(LOCK_RETRY_MS);
    expect(core.callsOf("acquire_edit_lock")).toHaveLength(3);
    expect(core.callsOf("abandon_edit_lock")).toEqual([]);
    expect(screen.queryByText(paused)).toBeNull();
    expect(editorShown()).toBe(true);
    expect(screen.getByText("Expenses").closest("[inert]")).toBeNull();
    expect(screen.getByRole("button", { name: "Start Capture" })).toBeEnabled();
    // A refusal at the next renewal leaves, abandoning the lock.
    core.team.lockAnswers = [false];
    await advance(LOCK_RENEW_MS);
    expect(onBack).toHaveBeenCalledOnce();
    expect(core.callsOf("abandon_edit_lock")).toHaveLength(1);
  });

  it("leaves without abandoning when the first request fails, and shows why", async () => {
    const { core, onBack } = await openShared({}, ["This guide has not finished downloading from the cloud. Make files available offline, then try again."]);
    expect(onBack).toHaveBeenCalledOnce();
    expect(core.callsOf("abandon_edit_lock")).toEqual([]);
    expect(toastTexts()).toContain("This guide has not finished downloading from the cloud. Make files available offline, then try again.");
  });

  it("takes the lock again when a teammate's lock shows up while editing, once per lock record", async () => {
    const { core, library, guide, onBack, advance } = await openShared({}, [true, true, true]);
    expect(core.callsOf("get_steps")).toHaveLength(1);
    const shared = core.team.guidesOf.get(library.id)![0];
    Object.assign(shared, { lock_machine_id: "machine-2", lock_display_name: "Bram", lock_expires_at: new Date(Date.now() + 600_000).toISOString() });
    act(() => core.emit("collaboration_registry_updated", library.id));
    await advance(0);
    expect(core.callsOf("acquire_edit_lock")).toHaveLength(2);
    expect(core.callsOf("get_steps")).toHaveLength(2);
    expect(onBack).not.toHaveBeenCalled();
    // The same record again starts nothing; a new expiry does.
    act(() => core.emit("collaboration_registry_updated", library.id));
    await advance(0);
    expect(core.callsOf("acquire_edit_lock")).toHaveLength(2);
    shared.lock_expires_at = new Date(Date.now() + 900_000).toISOString();
    core.team.lockAnswers = [false];
    act(() => core.emit("collaboration_registry_updated", library.id));
    await advance(0);
    expect(core.callsOf("acquire_edit_lock")).toHaveLength(3);
    expect(onBack).toHaveBeenCalledOnce();
    expect(toastTexts()).toContain("Locked by Bram");
    expect(guide.id).toBe(shared.id);
  });

  it("asks again in 5 s, not at the next renewal, when taking a teammate's lock back fails", async () => {
    const offline = "The team folder is offline or unreachable. Wait until it syncs, then try again.";
    const { core, library, onBack, advance } = await openShared({}, [true, offline, true]);
    const shared = core.team.guidesOf.get(library.id)![0];
    Object.assign(shared, { lock_machine_id: "machine-2", lock_display_name: "Bram", lock_expires_at: new Date(Date.now() + 600_000).toISOString() });
    act(() => core.emit("collaboration_registry_updated", library.id));
    await advance(0);
    expect(core.callsOf("acquire_edit_lock")).toHaveLength(2);
    await advance(LOCK_RETRY_MS);
    expect(core.callsOf("acquire_edit_lock")).toHaveLength(3);
    expect(onBack).not.toHaveBeenCalled();
    expect(core.callsOf("abandon_edit_lock")).toEqual([]);
  });

  it("never locks a guide of the local library", async () => {
    const core = startSimulatedCore();
    const guide = core.guides.addGuide({ title: "Mine" });
    renderInWindow(<GuideEditor project={guide} onBack={vi.fn()} onUpdateProject={vi.fn()} onToggleRecording={vi.fn()} />);
    await settle();
    expect(core.callsOf("acquire_edit_lock")).toEqual([]);
    expect(screen.queryAllByText("Team Auto-sync")).toEqual([]);
  });
});
