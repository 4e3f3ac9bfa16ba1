// The built page's main window during a recording, in Chromium: closing the
// window asks first, and quits only after the recording has stopped.
import { beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { SimulatedCore } from "../src/bridge/testing/simulatedCore";
import { SimulatedRecorder } from "../src/recording/testing/simulatedRecorder";
import { browserSession } from "./support/browserSession";
import { emitToPage } from "./support/pageCore";

const GUIDE = "6f1c2a7e-3b7d-4f5e-9a8b-1c2d3e4f5a6b";

const session = browserSession();
let page: Page;
let core: SimulatedCore;
let recorder: SimulatedRecorder;

beforeEach(async () => {
  core = new SimulatedCore();
  recorder = new SimulatedRecorder(core, (event, payload) => void emitToPage(page, event, payload));
  recorder.status = { is_active: true, is_paused: true, project_id: GUIDE };
  page = await session.openPage({ width: 1280, height: 800 }, core);
  await session.goto();
  await page.getByRole("button", { name: "Open notifications" }).waitFor();
  await expect.poll(() => core.callsOf("get_recording_status").length).toBe(1);
});

const question = () => page.getByRole("dialog", { name: "Stop recording and quit?" });

describe("closing the main window during a recording", () => {
  it("asks once, and Cancel keeps the recording", async () => {
    await emitToPage(page, "recording_close_confirm_needed", null);
    await emitToPage(page, "recording_close_confirm_needed", null);
    await question().waitFor();
    expect(await page.getByRole("dialog").count()).toBe(1);
    await question().getByRole("button", { name: "Cancel" }).click();
    await question().waitFor({ state: "detached" });
    expect(core.calls.map((c) => c.cmd).filter((cmd) => cmd.includes("recording") || cmd === "exit_application")).toEqual(["get_recording_status"]);
    expect(recorder.status.is_active).toBe(true);
  });

  it("stops the recording, then quits, on Enter", async () => {
    await emitToPage(page, "recording_close_confirm_needed", null);
    await question().waitFor();
    await expect.poll(() => page.evaluate(() => document.activeElement?.textContent)).toBe("Stop and quit");
    await page.keyboard.press("Enter");
    await expect.poll(() => core.callsOf("exit_application").length).toBe(1);
    const order = core.calls.map((c) => c.cmd).filter((cmd) => cmd === "stop_recording" || cmd === "exit_application");
    expect(order).toEqual(["stop_recording", "exit_application"]);
    expect(recorder.status.is_active).toBe(false);
  });
});
