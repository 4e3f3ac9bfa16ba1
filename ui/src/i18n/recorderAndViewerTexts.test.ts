import { describe, expect, it } from "vitest";
import { i18n, translationTables } from "./i18n";

describe("texts of the recorder, the screenshot viewer and masking", () => {
  it.each([
    ["image", translationTables.en.image, 16],
    ["widget", translationTables.en.widget, 8],
    ["settings.recording", translationTables.en.settings.recording, 3],
  ] as const)("hold all %s keys (%i)", (_namespace, table, count) => {
    expect(Object.keys(table)).toHaveLength(count);
  });

  it.each([
    ["image.pan", { x: -906, y: -518 }, "Pan: -906, -518", "Verschuiving: -906, -518"],
    ["image.saveMaskError", {}, "Failed to save masked image.", "Opslaan van de gemaskeerde afbeelding is mislukt."],
    ["widget.statusRecording", {}, "Recording", "Opnemen"],
    ["widget.dismissRecorderError", {}, "Dismiss error", "Fout wissen"],
    ["settings.recording.closeWhileRecordingConfirm", {}, "Stop and quit", "Stoppen en afsluiten"],
  ])("%s", (key, values, english, dutch) => {
    expect([i18n.t(key, { ...values, lng: "en" }), i18n.t(key, { ...values, lng: "nl" })]).toEqual([english, dutch]);
  });
});
