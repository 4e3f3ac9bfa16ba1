import { describe, expect, it } from "vitest";
import { formatRelativeTime } from "./formatRelativeTime";

const now = Date.UTC(2026, 5, 1, 12);
const ago = (seconds: number) => now - seconds * 1000;

describe("formatRelativeTime", () => {
  it.each([
    [0, "en", "now"],
    [30, "en", "30 seconds ago"],
    [90, "en", "1 minute ago"],
    [100, "en", "2 minutes ago"],
    [3 * 3600, "en", "3 hours ago"],
    [30 * 3600, "en", "yesterday"],
    [40 * 3600, "en", "2 days ago"],
    [10 * 86400, "en", "last week"],
    [60 * 86400, "en", "2 months ago"],
    [400 * 86400, "en", "last year"],
    [30 * 3600, "nl", "gisteren"],
    [100, "nl", "2 minuten geleden"],
  ])("%i s ago in %s reads %s", (seconds, language, expected) => {
    expect(formatRelativeTime(ago(seconds), language, now)).toBe(expected);
  });
});
