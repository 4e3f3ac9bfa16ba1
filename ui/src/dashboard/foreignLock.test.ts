import { describe, expect, it } from "vitest";
import { foreignLock, foreignLockOfGuides } from "./foreignLock";
import { guideRecord } from "./testGuides";

const NOW = Date.parse("2025-03-01T12:00:00Z");
const lock = (machine: string | null, expires: string | null, name: string | null = "Bram") => ({
  lock_machine_id: machine,
  lock_expires_at: expires,
  lock_display_name: name,
});
const LATER = "2025-03-01T12:10:00Z";
const EARLIER = "2025-03-01T11:50:00Z";

describe("foreignLock", () => {
  it.each([
    ["a teammate's lock in force", lock("machine-2", LATER), undefined, "machine-1", { display_name: "Bram", machine_id: "machine-2", expires_at: LATER }],
    ["a lock without a display name", lock("machine-2", LATER, ""), undefined, "machine-1", { display_name: "Unknown", machine_id: "machine-2", expires_at: LATER }],
    ["an expired lock", lock("machine-2", EARLIER), undefined, "machine-1", null],
    ["this machine's own lock", lock("machine-1", LATER), undefined, "machine-1", null],
    ["a lock without expiry", lock("machine-2", null), undefined, "machine-1", null],
    ["an unreadable expiry", lock("machine-2", "soon"), undefined, "machine-1", null],
    ["before this machine's id is known", lock("machine-2", LATER), undefined, null, null],
    ["the shared record over the local one", lock(null, null), lock("machine-3", LATER, "Cor"), "machine-1", { display_name: "Cor", machine_id: "machine-3", expires_at: LATER }],
    ["a free shared record over a locked local one", lock("machine-2", LATER), lock(null, null), "machine-1", null],
    ["no record at all", undefined, undefined, "machine-1", null],
  ])("%s", (_name, given, shared, machineId, expected) => {
    expect(foreignLock(given, shared, machineId, NOW)).toEqual(expected);
  });

  it("looks an id up among the local guides and takes the first shared record", () => {
    const local = [guideRecord({ id: "g1" })];
    const shared = [
      guideRecord({ id: "g1", libraryId: "lib-a", lock_machine_id: "machine-2", lock_display_name: "Bram", lock_expires_at: "2999-01-01T00:00:00Z" }),
      guideRecord({ id: "g1", libraryId: "lib-b" }),
    ];
    const lockOf = foreignLockOfGuides(local, shared, "machine-1");
    expect(lockOf("g1")?.display_name).toBe("Bram");
    expect(lockOf(shared[1])?.display_name).toBe("Bram");
    expect(lockOf("missing")).toBeNull();
  });
});
