import { describe, expect, it } from "vitest";
import { backupTabPrefsFrom, DEFAULT_BACKUP_TAB_PREFS, estimateNextIdleBackup } from "./backupPrefs";

const at = (hms: string) => Date.parse(`2026-03-02T${hms}Z`) / 1000;

describe("estimateNextIdleBackup", () => {
  it.each([
    ["focused at 10:05, last success 10:00", at("10:05:00"), at("10:00:00"), null, at("10:18:00")],
    ["unfocused since 10:10", at("10:12:00"), at("10:00:00"), at("10:10:00"), at("10:15:00")],
    ["unfocused since 10:14", at("10:12:00"), at("10:00:00"), at("10:14:00"), at("10:17:00")],
    ["focused long after the gap", at("12:00:00"), at("10:00:00"), null, at("12:03:00")],
    ["no last success, focused", at("09:00:00"), null, null, at("09:03:00")],
    ["no last success, unfocused since 08:00", at("09:00:00"), null, at("08:00:00"), at("08:03:00")],
  ])("%s", (_name, nowSec, lastSuccessUnix, mainUnfocusedSinceUnix, expected) => {
    expect(estimateNextIdleBackup({ nowSec, lastSuccessUnix, gapSecs: 900, backgroundSecs: 180, mainUnfocusedSinceUnix })).toBe(expected);
  });

  it("is never due now while the main window has the focus", () => {
    for (const last of [null, 0, at("09:00:00"), at("09:59:59")]) {
      const nowSec = at("10:00:00");
      expect(estimateNextIdleBackup({ nowSec, lastSuccessUnix: last, gapSecs: 900, backgroundSecs: 180, mainUnfocusedSinceUnix: null })).toBeGreaterThan(nowSec);
    }
  });
});

describe("backupTabPrefsFrom", () => {
  it("fills what the core sent and takes defaults for what is missing or unusable", () => {
    expect(
      backupTabPrefsFrom({
        saveFolderPath: "/home/ann/Backups",
        autoBackupEnabled: true,
        lastSuccessUnixSecs: 1700000000,
        idleBackupMinGapSecs: 900,
        idleBackupMinBackgroundSecs: 180,
        mainWindowUnfocusedSinceUnixSecs: 1700000100,
      }),
    ).toEqual({
      saveFolderPath: "/home/ann/Backups",
      autoBackupEnabled: true,
      lastSuccessUnixSecs: 1700000000,
      gapSecs: 900,
      backgroundSecs: 180,
      mainUnfocusedSinceUnix: 1700000100,
    });
    expect(backupTabPrefsFrom({ saveFolderPath: null, autoBackupEnabled: "true", lastSuccessUnixSecs: "1", idleBackupMinGapSecs: "x" })).toEqual(
      DEFAULT_BACKUP_TAB_PREFS,
    );
    expect(backupTabPrefsFrom(null)).toEqual(DEFAULT_BACKUP_TAB_PREFS);
  });
});
