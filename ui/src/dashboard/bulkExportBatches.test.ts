import { describe, expect, it } from "vitest";
import { bulkExportBatches } from "./bulkExportBatches";

const A = "aaaaaaaa-0000-4000-8000-000000000001";
const B = "bbbbbbbb-0000-4000-8000-000000000002";

describe("bulkExportBatches", () => {
  it.each([
    ["guides of the own library", [{ projectId: A }, { projectId: B }], [{ projectIds: [A, B] }]],
    [
      "team guides in selection order",
      [{ libraryId: "t1", projectId: B }, { libraryId: "local", projectId: A }],
      [{ projectIds: [B, A], libraryIdsByProject: { [B]: "t1", [A]: "local" } }],
    ],
    [
      "one guide under two libraries: one entry for each",
      [{ libraryId: "t1", projectId: A }, { libraryId: "t2", projectId: A }, { libraryId: "t2", projectId: B }],
      [
        { projectIds: [A, B], libraryIdsByProject: { [A]: "t1", [B]: "t2" } },
        { projectIds: [A], libraryIdsByProject: { [A]: "t2" } },
      ],
    ],
    ["the same guide and library twice: once", [{ libraryId: "t1", projectId: A }, { libraryId: "t1", projectId: A }], [{ projectIds: [A], libraryIdsByProject: { [A]: "t1" } }]],
  ])("%s", (_case, entries, expected) => {
    expect(bulkExportBatches(entries)).toEqual(expected);
  });
});
