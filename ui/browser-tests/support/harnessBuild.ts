// Builds a test harness page from the page's sources into a folder of its own.
import { build } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { UI_ROOT } from "./paths";

export async function buildHarness(folder: string, outDir: string): Promise<void> {
  await build({
    root: `${UI_ROOT}browser-tests/${folder}`,
    configFile: false,
    logLevel: "warn",
    plugins: [react(), tailwindcss()],
    build: { outDir, emptyOutDir: true },
  });
}
