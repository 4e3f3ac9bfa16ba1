import { describe, expect, it } from "vitest";
import { i18n } from "../i18n/i18n";
import { describeError, errorText, isConnectionLost } from "./errorText";

const t = (key: string) => i18n.t(key);

describe("errorText", () => {
  it.each([
    ["a core error text", "Project not found", "Project not found"],
    ["an Error", new Error("boom"), "boom"],
    ["an object with a message", { message: "from object" }, "from object"],
    ["an object whose message is no text", { message: 3 }, "[object Object]"],
    ["a number", 42, "42"],
    ["null", null, "null"],
    ["the shell's marker", new Error("ipc_connection_lost"), "ipc_connection_lost"],
  ])("of %s", (_name, value, expected) => {
    expect(errorText(value)).toBe(expected);
  });
});

describe("isConnectionLost", () => {
  it.each([
    [new Error("ipc_connection_lost"), true],
    [" ipc_connection_lost ", true],
    [{ message: "ipc_connection_lost" }, true],
    ["Failed to fetch manifest: 500 Internal Server Error", false],
    [new TypeError("Failed to fetch"), false],
    ["Image load failed", false],
    [undefined, false],
  ])("%s -> %s", (value, expected) => {
    expect(isConnectionLost(value)).toBe(expected);
  });
});

describe("describeError", () => {
  it("trims a core error text", () => {
    expect(describeError("  Project not found \n", t)).toBe("Project not found");
  });

  it("turns the marker into the disconnected text of the current language", async () => {
    expect(describeError("ipc_connection_lost", t)).toMatch(/^Lost connection to the app backend/);
    await i18n.changeLanguage("nl");
    expect(describeError(" ipc_connection_lost ", t)).toMatch(/^De verbinding met de app-backend is verbroken/);
  });
});
