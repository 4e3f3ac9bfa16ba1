import { describe, expect, it } from "vitest";
import { translationTables } from "./i18n";

function keyCount(tree: object): number {
  return Object.values(tree).reduce<number>((n, value) => n + (typeof value === "string" ? 1 : keyCount(value as object)), 0);
}

describe("translation namespaces of the guides and the editor", () => {
  it.each([
    ["dashboard", 78],
    ["timeline", 25],
    ["stepList", 5],
    ["insertStep", 4],
    ["sortableStep", 3],
    ["sortableList", 6],
    ["recording", 45],
  ] as const)("hold all %s keys (%i) in both languages", (namespace, count) => {
    expect(keyCount(translationTables.en[namespace])).toBe(count);
    expect(keyCount(translationTables.nl[namespace])).toBe(count);
  });
});
