import { describe, expect, it } from "vitest";
import {
  appendCollaborationUpdate,
  appendGuideStaleReview,
  appendIdleBackup,
  appendUpdateAvailable,
  clearAll,
  markAllRead,
  markRead,
  parseStoredNotifications,
  removeNotification,
} from "./notificationList";
import type { AppNotification } from "./notificationTypes";

const base = { id: "n1", createdAt: 1_700_000_000_000, read: false };
const valid = {
  idle: { ...base, kind: "idle_backup", zipPath: "/backups/Tesmora_backup.zip" },
  stale: { ...base, kind: "guide_stale_review", staleGuideCount: 2, thresholdDays: 30, sampleTitles: ["A", "B"] },
  update: { ...base, kind: "update_available", version: "1.1.0" },
  collab: { ...base, kind: "collaboration_update", projectTitle: "Onboarding", libraryName: "Finance", action: "shared" },
};

describe("loading the stored list", () => {
  it.each([
    ["nothing stored", null, 0],
    ["text that is not JSON", "{oops", 0],
    ["JSON that is no list", '{"a":1}', 0],
    ["one of each kind", JSON.stringify(Object.values(valid)), 4],
  ])("%s", (_name, text, length) => {
    expect(parseStoredNotifications(text)).toHaveLength(length);
  });

  it.each([
    ["not an object", 5],
    ["an unknown kind", { ...base, kind: "something" }],
    ["an inherited kind name", { ...base, kind: "toString" }],
    ["an empty id", { ...valid.idle, id: "" }],
    ["a createdAt that is not finite", { ...valid.idle, createdAt: null }],
    ["read that is not boolean", { ...valid.idle, read: "no" }],
    ["an empty zipPath", { ...valid.idle, zipPath: "" }],
    ["a stale count of 0", { ...valid.stale, staleGuideCount: 0 }],
    ["a stale count of 2.5", { ...valid.stale, staleGuideCount: 2.5 }],
    ["thresholdDays missing", { ...valid.stale, thresholdDays: undefined }],
    ["a title that is not text", { ...valid.stale, sampleTitles: ["A", 3] }],
    ["more than 2000 titles", { ...valid.stale, sampleTitles: Array(2001).fill("t") }],
    ["a blank version", { ...valid.update, version: "  " }],
    ["a release date that is not text", { ...valid.update, releasedAt: 5 }],
    ["an empty library name", { ...valid.collab, libraryName: "" }],
    ["an unknown action", { ...valid.collab, action: "moved" }],
  ])("drops %s and keeps the rest", (_name, bad) => {
    const loaded = parseStoredNotifications(JSON.stringify([valid.idle, bad, valid.update]));
    expect(loaded.map((n) => n.kind)).toEqual(["idle_backup", "update_available"]);
  });

  it("keeps 2000 titles and the first 50 of 60 valid entries", () => {
    expect(parseStoredNotifications(JSON.stringify([{ ...valid.stale, sampleTitles: Array(2000).fill("t") }]))).toHaveLength(1);
    const sixty = Array.from({ length: 60 }, (_, i) => ({ ...valid.idle, id: `n${i}` }));
    expect(parseStoredNotifications(JSON.stringify(sixty)).map((n) => n.id)).toEqual(sixty.slice(0, 50).map((n) => n.id));
  });
});

describe("appending", () => {
  it("puts the new entry in front, unread, and pushes the 51st out", () => {
    let list: AppNotification[] = [];
    for (let i = 0; i < 51; i++) list = appendIdleBackup(list, `/b/${i}.zip`, 1000 + i);
    expect(list).toHaveLength(50);
    expect(list[0]).toMatchObject({ kind: "idle_backup", zipPath: "/b/50.zip", createdAt: 1050, read: false });
    expect(list[49]).toMatchObject({ zipPath: "/b/1.zip" });
    expect(new Set(list.map((n) => n.id)).size).toBe(50);
  });

  it("cleans stale-guide input", () => {
    const titles = ["  Old guide ", "", "   ", ...Array(1300).fill("x")];
    const [entry] = appendGuideStaleReview([], { staleGuideCount: 2.5, thresholdDays: 0, sampleTitles: titles });
    expect(entry).toMatchObject({ staleGuideCount: 2, thresholdDays: 1 });
    const stale = entry as Extract<AppNotification, { kind: "guide_stale_review" }>;
    expect(stale.sampleTitles).toHaveLength(1200);
    expect(stale.sampleTitles[0]).toBe("Old guide");
  });

  it("adds one update entry per version, trimmed, and ignores a blank version", () => {
    let list = appendUpdateAvailable([], "1.2.0", { releaseNotesUrl: " https://x/changelog.html ", releasedAt: "  " });
    list = appendIdleBackup(list, "/b.zip");
    list = appendUpdateAvailable(list, "1.2.0");
    list = appendUpdateAvailable(list, " 1.2.0 ");
    list = appendUpdateAvailable(list, "   ");
    expect(list.map((n) => n.kind)).toEqual(["idle_backup", "update_available"]);
    expect(list[1]).toEqual(expect.objectContaining({ version: "1.2.0", releaseNotesUrl: "https://x/changelog.html" }));
    expect(list[1]).not.toHaveProperty("releasedAt");
  });

  it("takes 'updated' as the default collaboration action", () => {
    const [entry] = appendCollaborationUpdate([], { projectTitle: "P", libraryName: "L" });
    expect(entry).toMatchObject({ kind: "collaboration_update", action: "updated" });
    expect(entry).not.toHaveProperty("authorName");
  });
});

describe("changing", () => {
  const list = [
    { ...valid.idle, id: "a" },
    { ...valid.update, id: "b", read: true },
  ] as AppNotification[];

  it.each([
    ["markRead of an unread entry", (l: AppNotification[]) => markRead(l, "a"), true],
    ["markRead of a read entry", (l: AppNotification[]) => markRead(l, "b"), false],
    ["markRead of a missing id", (l: AppNotification[]) => markRead(l, "zz"), false],
    ["markAllRead with an unread entry", markAllRead, true],
    ["removeNotification of a present id", (l: AppNotification[]) => removeNotification(l, "b"), true],
    ["removeNotification of a missing id", (l: AppNotification[]) => removeNotification(l, "zz"), false],
    ["clearAll of a non-empty list", clearAll, true],
  ])("%s changes the list: %s", (_name, change, changes) => {
    expect(change(list) !== list).toBe(changes);
  });

  it("answers the same list when nothing is unread or nothing is there", () => {
    const allRead = markAllRead(list);
    expect(allRead.every((n) => n.read)).toBe(true);
    expect(markAllRead(allRead)).toBe(allRead);
    const empty: AppNotification[] = [];
    expect(clearAll(empty)).toBe(empty);
  });
});
