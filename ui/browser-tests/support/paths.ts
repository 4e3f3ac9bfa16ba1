import { fileURLToPath } from "node:url";

export const UI_ROOT = fileURLToPath(new URL("../../", import.meta.url));
export const PAGE_DIST = `${UI_ROOT}dist`;
export const HARNESS_DIST = `${UI_ROOT}node_modules/.tesmora-harness`;
export const VIEWER_HARNESS_DIST = `${UI_ROOT}node_modules/.tesmora-viewer-harness`;
