// Service operations of the shell the page calls (each granted in the shell's
// permission table).
import { invoke } from "./bridge";

export function appVersion(): Promise<string> {
  return invoke<string>("plugin:app|version");
}

// Opens a web address in the system's default browser.
export function openUrl(url: string): Promise<void> {
  return invoke<void>("plugin:opener|open_url", { url });
}
