// Before the browser tests: the built page must be there, and the dialog and
// toast harness and the screenshot viewer harness are built from the page's
// sources into folders of their own.
import { existsSync } from "node:fs";
import { CHROMIUM_PATH } from "./chromium";
import { buildHarness } from "./harnessBuild";
import { HARNESS_DIST, PAGE_DIST, VIEWER_HARNESS_DIST } from "./paths";

export default async function setup(): Promise<void> {
  if (!existsSync(`${PAGE_DIST}/index.html`)) throw new Error("dist/ is missing: run `npm run build` first");
  if (!existsSync(CHROMIUM_PATH)) throw new Error(`Chromium not found at ${CHROMIUM_PATH}`);
  await buildHarness("harness", HARNESS_DIST);
  await buildHarness("viewer-harness", VIEWER_HARNESS_DIST);
}
