// Service operations of the shell the page calls (each granted in the shell's
// permission table).
import { invoke } from "./bridge";

export function appVersion(): Promise<string> {
  return invoke("plugin:app|version");
}

// Opens a web address in the system's default browser.
export function openUrl(url: string): Promise<void> {
  return invoke("plugin:opener|open_url", { url }).then(() => undefined);
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

// The native save dialog; resolves with the chosen path or null.
export function saveFileDialog(options: { title: string; defaultPath: string; filters: DialogFilter[] }): Promise<string | null> {
  return invoke("plugin:dialog|save", { options });
}

// The native open dialog for one file; resolves with its path or null.
export async function openFileDialog(options: { filters: DialogFilter[] }): Promise<string | null> {
  const chosen = await invoke("plugin:dialog|open", { options: { ...options, multiple: false, directory: false } });
  return Array.isArray(chosen) ? (chosen[0] ?? null) : chosen;
}

// The native folder picker; resolves with the chosen folder or null.
export async function pickFolderDialog(options: { title?: string } = {}): Promise<string | null> {
  const chosen = await invoke("plugin:dialog|open", { options: { ...options, multiple: false, directory: true } });
  return Array.isArray(chosen) ? (chosen[0] ?? null) : chosen;
}
