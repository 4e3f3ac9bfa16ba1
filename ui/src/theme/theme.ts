// Light and dark theme: the class "dark" on the document root, resolved from
// the stored choice and, for "system", the system's colour-scheme preference.
import { invoke } from "../bridge/bridge";
import { invokeWithRetry } from "../ipc/invokeWithRetry";
import { APP_THEME_SETTING, THEME_STORAGE_KEY, type ThemeChoice } from "../startup/preferences";
import { readLocal, writeLocal } from "../startup/localStore";

const DARK_QUERY = "(prefers-color-scheme: dark)";

function systemPrefersDark(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia(DARK_QUERY).matches;
}

export function resolveTheme(choice: string | null, prefersDark: boolean): "light" | "dark" {
  if (choice === "dark") return "dark";
  if (choice === "system" || choice === null) return prefersDark ? "dark" : "light";
  return "light";
}

export function storedThemeChoice(): string | null {
  return readLocal(THEME_STORAGE_KEY);
}

export function applyTheme(choice: string | null): void {
  const dark = resolveTheme(choice, systemPrefersDark()) === "dark";
  document.documentElement.classList.toggle("dark", dark);
}

export function applyStoredTheme(): void {
  applyTheme(storedThemeChoice());
}

// Re-applies the stored choice whenever the system's preference changes,
// as long as that choice is "system" (or nothing is stored).
export function followSystemTheme(): () => void {
  if (typeof window.matchMedia !== "function") return () => {};
  const query = window.matchMedia(DARK_QUERY);
  const onChange = () => {
    const choice = storedThemeChoice();
    if (choice === null || choice === "system") applyTheme(choice);
  };
  query.addEventListener("change", onChange);
  return () => query.removeEventListener("change", onChange);
}

export function setThemeChoice(choice: ThemeChoice): void {
  writeLocal(THEME_STORAGE_KEY, choice);
  applyTheme(choice);
  invokeWithRetry(() => invoke("set_setting", { key: APP_THEME_SETTING, value: choice })).catch(() => {
    // Ignored: the look and the local choice have changed already.
  });
}
