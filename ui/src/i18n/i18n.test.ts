import { describe, expect, it } from "vitest";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { i18n, resolvedLanguage, setAppLanguage, translationTables } from "./i18n";

function keyPaths(tree: object, prefix = ""): string[] {
  return Object.entries(tree).flatMap(([name, value]) =>
    typeof value === "string" ? [prefix + name] : keyPaths(value as object, `${prefix}${name}.`),
  );
}

describe("translation tables", () => {
  it("hold the same keys in English and Dutch", () => {
    expect(keyPaths(translationTables.nl).sort()).toEqual(keyPaths(translationTables.en).sort());
  });

  it("have a Dutch text for every key, differing from English where the words differ", () => {
    const sameInBoth = [
      "settings.menuSectionApp",
      "settings.menuSectionInfo",
      "notifications.idleBackupBody",
      // The file name alone, and file names that are the same in every language.
      "settings.backup.idleToastFile",
      "settings.backup.guidePack.defaultFilename_one",
      "settings.backup.guidePack.defaultFilename_other",
      "settings.backup.presetPack.defaultFilename",
      "settings.backup.import.summaryCounts",
      "settings.collaboration.teams",
      // Words Dutch takes over as they are.
      "recording.ct.link",
      "recording.ct.spinner",
      "recording.ct.element",
      // Format names and the dash shown for a guide without a title.
      "exportModal.emDash",
      "exportModal.pdfName",
      "exportModal.markdownName",
      "exportModal.htmlName",
      "exportModal.wordName",
    ];
    const untranslated = keyPaths(translationTables.nl).filter((k) => {
      const text = i18n.t(k, { lng: "nl" });
      return text.trim() === "" || (text === i18n.t(k, { lng: "en" }) && !sameInBoth.includes(k));
    });
    expect(untranslated).toEqual([]);
  });

  it.each([
    ["common", 31],
    ["mainEditor", 7],
    ["notifications", 22],
    ["errorBoundary", 3],
    ["exportModal", 12],
    ["exportProgress", 9],
  ] as const)("hold all %s keys (%i)", (namespace, count) => {
    expect(keyPaths(translationTables.en[namespace])).toHaveLength(count);
  });

  it("hold the team-library texts that no screen shows yet", () => {
    const unshown = ["unlock", "lockedHint", "lockUnavailableTitle", "lockUnavailableHint", "guidePublishedReady",
      "guidePublishedSyncingTitle", "guidePublishedSyncingHint", "syncing", "syncComplete", "syncDeferred",
      "publishComplete", "updateComplete", "unshareComplete", "publishConfirmTitle", "publishConfirmMessage",
      "updateConfirmTitle", "updateConfirmMessage", "notificationDeletedLocal", "errorLockFailed", "errorUpdateFailed"];
    for (const table of [translationTables.en, translationTables.nl]) {
      const keys = Object.keys(table.settings.collaboration);
      expect(unshown.filter((key) => !keys.includes(key))).toEqual([]);
    }
  });

  it("keep every placeholder of the English text in the Dutch one", () => {
    const placeholders = (text: string) => (text.match(/\{\{\w+\}\}/g) ?? []).sort();
    for (const key of keyPaths(translationTables.en)) {
      expect([key, placeholders(i18n.t(key, { lng: "nl" }))]).toEqual([key, placeholders(i18n.t(key, { lng: "en" }))]);
    }
  });

  it("name no platform", () => {
    const all = [...keyPaths(translationTables.en).map((k) => i18n.t(k, { lng: "en" })), ...keyPaths(translationTables.nl).map((k) => i18n.t(k, { lng: "nl" }))];
    expect(all.filter((text) => /windows/i.test(text))).toEqual([]);
  });
});

describe("look-up", () => {
  it.each([
    ["en", "notifications.guideStaleBody", { count: 1, days: 30 }, "One guide has not been edited in over 30 days. Open it and confirm the steps are still accurate."],
    ["en", "notifications.guideStaleBody", { count: 5, days: 30 }, "5 guides have not been edited in over 30 days. Please review them as soon as possible."],
    // No "_zero" key in this family: 0 takes the "_other" text.
    ["en", "notifications.guideStaleBody", { count: 0, days: 7 }, "0 guides have not been edited in over 7 days. Please review them as soon as possible."],
    ["nl", "notifications.guideStaleBody", { count: 1, days: 30 }, "Eén guide is al meer dan 30 dagen niet bewerkt. Open hem en controleer of de stappen nog kloppen."],
    ["en", "notifications.idleBackupBody", { fileName: "Tesmora_backup.zip" }, "Tesmora_backup.zip"],
    ["en", "notifications.idleBackupBody", {}, "{{fileName}}"],
    ["en", "mainEditor.updateAvailableSidebar", { version: "<b>2.0</b>" }, "Update available: v<b>2.0</b>"],
    ["nl", "no.such.key", {}, "no.such.key"],
    ["nl", "mainEditor.myGuides", {}, "Mijn Guides"],
    ["nl", "settings.about.updateNone", {}, "Je bent up-to-date."],
  ])("%s %s %j", (lng, key, values, expected) => {
    expect(i18n.t(key, { ...values, lng })).toBe(expected);
  });

  it("takes a _zero text when the family has one", () => {
    i18n.addResources("en", "translation", { "test.pick_zero": "Pick a guide", "test.pick_one": "One", "test.pick_other": "{{count}} guides" });
    expect([0, 1, 5].map((count) => i18n.t("test.pick", { count, lng: "en" }))).toEqual(["Pick a guide", "One", "5 guides"]);
  });

  it("falls back to English for a key only English has", () => {
    i18n.addResource("en", "translation", "test.onlyEnglish", "Only in English");
    expect(i18n.t("test.onlyEnglish", { lng: "nl" })).toBe("Only in English");
  });
});

describe("setAppLanguage", () => {
  it("switches the page, the document language and both stores", async () => {
    const core = startSimulatedCore();
    setAppLanguage("nl");
    await settle();
    expect(resolvedLanguage()).toBe("nl");
    expect(i18n.t("settings.tabName")).toBe("Instellingen");
    expect(document.documentElement.lang).toBe("nl");
    expect(localStorage.getItem("tesmora-locale")).toBe("nl");
    expect(core.settings.get("app_locale")).toBe("nl");
  });

  it("keeps the new language when the setting cannot be written", async () => {
    startSimulatedCore().on("set_setting", () => {
      throw new Error("disk full");
    });
    setAppLanguage("nl");
    await settle();
    expect(resolvedLanguage()).toBe("nl");
    expect(localStorage.getItem("tesmora-locale")).toBe("nl");
  });
});
