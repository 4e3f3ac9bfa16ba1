// Debian's Chromium, headless, with the switches it needs as root on a
// closed network. Playwright gives every launch a fresh profile folder.
import { chromium, type Browser } from "playwright-core";

export const CHROMIUM_PATH = process.env.TESMORA_CHROMIUM ?? "/usr/bin/chromium";

export function launchChromium(): Promise<Browser> {
  return chromium.launch({
    executablePath: CHROMIUM_PATH,
    headless: true,
    chromiumSandbox: false,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}
