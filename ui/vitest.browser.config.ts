import { defineConfig } from "vitest/config";

// Browser tests: the built page (dist/) in the system Chromium, driven from Node.
export default defineConfig({
  test: {
    environment: "node",
    include: ["browser-tests/**/*.browser.test.ts"],
    globalSetup: ["browser-tests/support/globalSetup.ts"],
    fileParallelism: false,
    testTimeout: 60_000,
    hookTimeout: 120_000,
  },
});
