import { describe, expect, it } from "vitest";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { setSystemPrefersDark } from "../testing/systemColourScheme";
import { applyStoredTheme, followSystemTheme, resolveTheme, setThemeChoice } from "./theme";

const isDark = () => document.documentElement.classList.contains("dark");

describe("resolveTheme", () => {
  it.each([
    ["system", true, "dark"],
    ["system", false, "light"],
    [null, true, "dark"],
    ["dark", false, "dark"],
    ["light", true, "light"],
    ["blue", true, "light"],
  ] as const)("%s with system dark %s -> %s", (choice, prefersDark, expected) => {
    expect(resolveTheme(choice, prefersDark)).toBe(expected);
  });
});

describe("following the system", () => {
  it.each([
    ["system", true],
    [null, true],
    ["dark", false],
    ["light", false],
  ] as const)("stored %s follows changes: %s", (stored, follows) => {
    if (stored) localStorage.setItem("tesmora-theme", stored);
    const initial = stored === "dark";
    applyStoredTheme();
    const stop = followSystemTheme();
    setSystemPrefersDark(true);
    expect(isDark()).toBe(follows ? true : initial);
    setSystemPrefersDark(false);
    expect(isDark()).toBe(follows ? false : initial);
    stop();
  });
});

describe("setThemeChoice", () => {
  it("applies, stores locally and writes the setting", async () => {
    const core = startSimulatedCore();
    setThemeChoice("dark");
    await settle();
    expect(isDark()).toBe(true);
    expect(localStorage.getItem("tesmora-theme")).toBe("dark");
    expect(core.settings.get("app_theme")).toBe("dark");
  });

  it("changes the look even when the setting cannot be written", async () => {
    startSimulatedCore().on("set_setting", () => {
      throw new Error("read-only");
    });
    setSystemPrefersDark(true);
    setThemeChoice("system");
    await settle();
    expect(isDark()).toBe(true);
    expect(localStorage.getItem("tesmora-theme")).toBe("system");
  });
});
