import { describe, expect, it } from "vitest";
import { clampStaleDays, parseBackupNoticesEnabled, parseStaleDays, parseStaleEnabled, staleThresholdChoices } from "./reminderSettings";

describe("reminder settings", () => {
  it.each([
    [null, 90],
    ["", 90],
    ["   ", 90],
    ["abc", 90],
    ["45 days", 45],
    ["  60", 60],
    ["7", 14],
    ["9999", 730],
    ["200.9", 200],
    ["-30", 14],
  ])("reads the threshold %j as %i days", (stored, days) => {
    expect(parseStaleDays(stored)).toBe(days);
  });

  it.each([
    [13.99, 14],
    [14, 14],
    [200.9, 200],
    [731, 730],
    [Number.NaN, 90],
    [Number.POSITIVE_INFINITY, 90],
  ])("clamps %d to %i", (value, days) => {
    expect(clampStaleDays(value)).toBe(days);
  });

  it.each([
    // stored, stale reminder (trimmed), backup notice (not trimmed)
    [null, true, true],
    ["", true, false],
    ["true", true, true],
    [" true", true, false],
    ["1", true, true],
    ["TRUE", false, false],
    ["false", false, false],
    ["yes", false, false],
  ])("reads %j as reminder %s and backup notice %s", (stored, reminder, notice) => {
    expect(parseStaleEnabled(stored)).toBe(reminder);
    expect(parseBackupNoticesEnabled(stored)).toBe(notice);
  });

  it.each([
    [90, [30, 60, 90, 180, 365]],
    [45, [30, 45, 60, 90, 180, 365]],
    [14, [14, 30, 60, 90, 180, 365]],
    [730, [30, 60, 90, 180, 365, 730]],
  ])("offers the thresholds around %i", (current, choices) => {
    expect(staleThresholdChoices(current)).toEqual(choices);
  });
});
