import { describe, expect, it } from "vitest";
import { guideRecord } from "../dashboard/testGuides";
import type { Project } from "../records/project";
import { compareSharedLists } from "./sharedChanges";

const ME = "machine-1";
const guide = (id: string, fields: Partial<Project> = {}): Project =>
  guideRecord({ id, title: `Guide ${id}`, author_machine_id: "machine-2", last_machine_id: "machine-2", last_author: "Bram", collaboration_version: 1, ...fields });

function compare(previous: Project[], next: Project[], { pending = [] as string[], notifyShared = true, notifyUpdated = true } = {}) {
  return compareSharedLists(previous, next, {
    libraryName: "Finance",
    machineId: ME,
    flags: { notifyShared, notifyUpdated },
    pendingDeletion: (id) => pending.includes(id),
  });
}

describe("compareSharedLists", () => {
  it.each([
    ["a teammate's new guide", [], [guide("a")], [{ action: "shared", authorName: "Bram" }]],
    ["a new guide named by its author only", [], [guide("a", { last_author: null, author_name: "Zoë" })], [{ action: "shared", authorName: "Zoë" }]],
    ["a guide this machine shared", [], [guide("a", { author_machine_id: ME, last_machine_id: ME })], []],
    ["this machine's guide shared back by a teammate", [], [guide("a", { author_machine_id: ME })], [{ action: "shared", authorName: "Bram" }]],
    ["a guide without a sharer's machine, by its author's", [], [guide("a", { author_machine_id: ME, last_machine_id: null })], []],
    ["a teammate's newer version", [guide("a")], [guide("a", { collaboration_version: 2 })], [{ action: "updated", authorName: "Bram" }]],
    ["the same version", [guide("a")], [guide("a", { title: "Renamed" })], []],
    ["this machine's newer version", [guide("a")], [guide("a", { collaboration_version: 2, last_machine_id: ME })], []],
  ])("%s", (_name, previous, next, expected) => {
    const changes = compare(previous, next);
    expect(changes.notify.map(({ action, authorName }) => ({ action, ...(authorName !== undefined ? { authorName } : {}) }))).toEqual(expected);
    if (expected.length) expect(changes.notify[0]).toMatchObject({ projectTitle: next[0].title, libraryName: "Finance" });
  });

  it("starts a deletion for a teammate's guide that is gone, not for this machine's", () => {
    const changes = compare([guide("a"), guide("b", { last_machine_id: ME })], []);
    expect(changes.startDeletion.map((g) => g.id)).toEqual(["a"]);
    expect(changes.notify).toEqual([]);
  });

  it("turns a guide back within its deletion delay into one update, whatever its version", () => {
    const changes = compare([], [guide("a")], { pending: ["a"] });
    expect(changes.cancelDeletion).toEqual(["a"]);
    expect(changes.notify).toMatchObject([{ action: "updated", projectTitle: "Guide a" }]);
  });

  // A guide this page moved into the library or deleted there: its fields
  // name its last author, but the change is this page's own.
  it("announces nothing of a change made by this page", () => {
    const acted = (previous: Project[], next: Project[], pending: string[] = []) =>
      compareSharedLists(previous, next, {
        libraryName: "Finance",
        machineId: ME,
        flags: { notifyShared: true, notifyUpdated: true },
        pendingDeletion: (id) => pending.includes(id),
        actedHere: (id) => id === "a",
      });
    expect(acted([], [guide("a", { last_author: "Ann" })]).notify).toEqual([]);
    const gone = acted([guide("a"), guide("b")], []);
    expect(gone.startDeletion.map((g) => g.id)).toEqual(["b"]);
    const back = acted([], [guide("a")], ["a"]);
    expect(back).toEqual({ notify: [], startDeletion: [], cancelDeletion: ["a"] });
    expect(acted([], [guide("b")]).notify).toMatchObject([{ action: "shared", projectTitle: "Guide b" }]);
  });

  it("follows the flags", () => {
    expect(compare([], [guide("a")], { notifyShared: false }).notify).toEqual([]);
    expect(compare([guide("a")], [guide("a", { collaboration_version: 3 })], { notifyUpdated: false }).notify).toEqual([]);
  });
});
