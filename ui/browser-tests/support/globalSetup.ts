// Before the browser tests: the built page must be there, and the dialog and
// toast harness is built from the page's sources into a folder of its own.
import { existsSync } from "node:fs";
import { build } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { CHROMIUM_PATH } from "./chromium";
import { HARNESS_DIST, PAGE_DIST, UI_ROOT } from "./paths";

export default async function setup(): Promise<void> {
  if (!existsSync(`${PAGE_DIST}/index.html`)) throw new Error("dist/ is missing: run `npm run build` first");
  if (!existsSync(CHROMIUM_PATH)) throw new Error(`Chromium not found at ${CHROMIUM_PATH}`);
  await build({
    root: `${UI_ROOT}browser-tests/harness`,
    configFile: false,
    logLevel: "warn",
    plugins: [react(), tailwindcss()],
    build: { outDir: HARNESS_DIST, emptyOutDir: true },
  });
}
