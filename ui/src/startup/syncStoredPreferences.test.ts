import { describe, expect, it, vi } from "vitest";
import { ConnectionLost } from "../bridge/testing/simulatedCore";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { syncStoredPreferences } from "./syncStoredPreferences";

type Row = {
  name: string;
  setting: { app_theme?: string; app_locale?: string };
  local: { "tesmora-theme"?: string; "tesmora-locale"?: string };
  expectLocal: { "tesmora-theme": string | null; "tesmora-locale": string | null };
  expectWrites: Record<string, string>;
};

const rows: Row[] = [
  {
    name: "nothing anywhere: system and English, written to both places",
    setting: {},
    local: {},
    expectLocal: { "tesmora-theme": "system", "tesmora-locale": "en" },
    expectWrites: { app_theme: "system", app_locale: "en" },
  },
  {
    name: "valid settings win over local storage (trimmed)",
    setting: { app_theme: " dark ", app_locale: "nl\n" },
    local: { "tesmora-theme": "light", "tesmora-locale": "en" },
    expectLocal: { "tesmora-theme": "dark", "tesmora-locale": "nl" },
    expectWrites: {},
  },
  {
    name: "an unknown theme setting changes nothing; an unknown locale setting is rewritten from local",
    setting: { app_theme: "blue", app_locale: "fr" },
    local: { "tesmora-theme": "dark", "tesmora-locale": "nl" },
    expectLocal: { "tesmora-theme": "dark", "tesmora-locale": "nl" },
    expectWrites: { app_locale: "nl" },
  },
  {
    name: "blank settings take the local values",
    setting: { app_theme: "  ", app_locale: "" },
    local: { "tesmora-theme": "light", "tesmora-locale": "nl" },
    expectLocal: { "tesmora-theme": "light", "tesmora-locale": "nl" },
    expectWrites: { app_theme: "light", app_locale: "nl" },
  },
  {
    name: "invalid local values fall back to the defaults",
    setting: {},
    local: { "tesmora-theme": "purple", "tesmora-locale": "de" },
    expectLocal: { "tesmora-theme": "system", "tesmora-locale": "en" },
    expectWrites: { app_theme: "system", app_locale: "en" },
  },
];

describe("syncStoredPreferences", () => {
  it.each(rows)("$name", async (row) => {
    const core = startSimulatedCore();
    for (const [key, value] of Object.entries(row.setting)) core.settings.set(key, value);
    for (const [key, value] of Object.entries(row.local)) localStorage.setItem(key, value);

    await syncStoredPreferences();
    await settle();

    expect(localStorage.getItem("tesmora-theme")).toBe(row.expectLocal["tesmora-theme"]);
    expect(localStorage.getItem("tesmora-locale")).toBe(row.expectLocal["tesmora-locale"]);
    const writes = Object.fromEntries(core.callsOf("set_setting").map((a) => [a.key, a.value]));
    expect(writes).toEqual(row.expectWrites);
  });

  it("reads both settings at once", async () => {
    const core = startSimulatedCore();
    await syncStoredPreferences();
    expect(core.callsOf("get_setting").map((a) => a.key)).toEqual(["app_theme", "app_locale"]);
  });

  it("leaves local storage alone when the core stays unreachable", async () => {
    vi.useFakeTimers();
    const core = startSimulatedCore().on("get_setting", () => {
      throw new ConnectionLost();
    });
    localStorage.setItem("tesmora-theme", "dark");
    const done = syncStoredPreferences();
    await vi.advanceTimersByTimeAsync(7 * 400);
    await expect(done).resolves.toBeUndefined();
    expect(core.callsOf("get_setting")).toHaveLength(16);
    expect(core.callsOf("set_setting")).toHaveLength(0);
    expect(localStorage.getItem("tesmora-theme")).toBe("dark");
    expect(localStorage.getItem("tesmora-locale")).toBeNull();
  });
});
