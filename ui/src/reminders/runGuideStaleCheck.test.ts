import { describe, expect, it, vi } from "vitest";
import { CoreError } from "../bridge/testing/simulatedCore";
import { startSimulatedCore } from "../testing/simulatedCore";
import { runGuideStaleCheck, STALE_LAST_NOTIFY_KEY } from "./runGuideStaleCheck";

const DAY = 86_400_000;
const NOW = Date.parse("2026-06-01T12:00:00Z");
const daysAgo = (days: number) => new Date(NOW - days * DAY).toISOString();

function check(bypassCooldown = false, thresholdDays = 90) {
  const append = vi.fn();
  const result = runGuideStaleCheck({ thresholdDays, bypassCooldown, appendGuideStaleReview: append, now: () => NOW });
  return { append, result };
}

describe("runGuideStaleCheck", () => {
  it("lists the stale guides of the local library oldest first, an empty title as a dash", async () => {
    const core = startSimulatedCore();
    core.guides.addGuide({ title: "Newer stale", updated_at: daysAgo(95) });
    core.guides.addGuide({ title: "Fresh", updated_at: daysAgo(89.9) });
    core.guides.addGuide({ title: "Oldest", updated_at: daysAgo(400) });
    core.guides.addGuide({ title: "", updated_at: daysAgo(200) });
    core.guides.addGuide({ title: "Exactly ninety", updated_at: daysAgo(90) });
    core.guides.addGuide({ title: "Unreadable date", updated_at: "not a date" });
    const { append, result } = check();
    expect(await result).toEqual({ status: "appended", staleCount: 4 });
    expect(append).toHaveBeenCalledExactlyOnceWith({
      staleGuideCount: 4,
      thresholdDays: 90,
      sampleTitles: ["Oldest", "—", "Newer stale", "Exactly ninety"],
    });
    expect(core.callsOf("get_projects")).toEqual([{ libraryId: "local" }]);
    expect(localStorage.getItem(STALE_LAST_NOTIFY_KEY)).toBe(String(NOW));
  });

  it.each([
    ["no guides", () => {}, { status: "no_guides" }],
    ["nothing old enough", (core: ReturnType<typeof startSimulatedCore>) => void core.guides.addGuide({ title: "A", updated_at: daysAgo(10) }), { status: "no_stale" }],
    ["a failed list", (core: ReturnType<typeof startSimulatedCore>) => void core.on("get_projects", () => { throw new CoreError("database is locked"); }), { status: "error" }],
    ["an answer that is not a list", (core: ReturnType<typeof startSimulatedCore>) => void core.on("get_projects", () => ({})), { status: "no_guides" }],
  ])("answers %s without a notification or a stored time", async (_name, arrange, expected) => {
    const core = startSimulatedCore();
    arrange(core);
    const { append, result } = check();
    expect(await result).toEqual(expected);
    expect(append).not.toHaveBeenCalled();
    expect(localStorage.getItem(STALE_LAST_NOTIFY_KEY)).toBeNull();
  });

  it("keeps a 7-day cooldown for automatic runs that Check now ignores and leaves alone", async () => {
    const core = startSimulatedCore();
    core.guides.addGuide({ title: "Old", updated_at: daysAgo(100) });
    const sixDaysAgo = String(NOW - 6 * DAY);
    localStorage.setItem(STALE_LAST_NOTIFY_KEY, sixDaysAgo);
    const automatic = check();
    expect(await automatic.result).toEqual({ status: "skipped_cooldown" });
    expect(core.callsOf("get_projects")).toEqual([]);
    const manual = check(true);
    expect(await manual.result).toEqual({ status: "appended", staleCount: 1 });
    expect(manual.append).toHaveBeenCalledOnce();
    expect(localStorage.getItem(STALE_LAST_NOTIFY_KEY)).toBe(sixDaysAgo);
    // Seven days on, or a stored value that is no time, the automatic run looks again.
    for (const stored of [String(NOW - 7 * DAY), "soon", ""]) {
      localStorage.setItem(STALE_LAST_NOTIFY_KEY, stored);
      expect(await check().result).toEqual({ status: "appended", staleCount: 1 });
    }
  });

  it("answers busy while another scan runs", async () => {
    const core = startSimulatedCore();
    core.guides.addGuide({ title: "Old", updated_at: daysAgo(100) });
    const release = core.holdNext("get_projects");
    const first = check(true);
    expect(await check(true).result).toEqual({ status: "busy" });
    expect(await check(false).result).toEqual({ status: "busy" });
    release();
    expect(await first.result).toEqual({ status: "appended", staleCount: 1 });
    expect(await check(true).result).toEqual({ status: "appended", staleCount: 1 });
  });
});
