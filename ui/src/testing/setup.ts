import "@testing-library/jest-dom/vitest";
import { cleanup } from "@testing-library/react";
import { afterEach, beforeEach, vi } from "vitest";
import { setBridgeForTests } from "../bridge/bridge";
import { i18n } from "../i18n/i18n";
import { installMatchMedia } from "./systemColourScheme";

beforeEach(async () => {
  installMatchMedia();
  await i18n.changeLanguage("en");
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  window.localStorage.clear();
  setBridgeForTests(null);
  document.documentElement.className = "";
});
