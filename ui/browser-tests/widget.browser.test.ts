// The built page in the recorder's window "widget" in Chromium, against a
// simulated core that records as the real one does: status, pause, manual
// capture, stop, the capture flash, placement, dragging and both languages.
import { beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { ConnectionLost, SimulatedCore } from "../src/bridge/testing/simulatedCore";
import { SimulatedRecorder } from "../src/recording/testing/simulatedRecorder";
import { browserSession } from "./support/browserSession";
import { cutTexts } from "./support/cutTexts";
import { emitToPage } from "./support/pageCore";

const GUIDE = "6f1c2a7e-3b7d-4f5e-9a8b-1c2d3e4f5a6b";

const session = browserSession();
let page: Page;
let core: SimulatedCore;
let recorder: SimulatedRecorder;
// Events on their way into the page; the core does not wait for them.
let inFlight: Promise<void>[] = [];

// Until the page has taken every event sent so far and React has run its
// effects. React schedules its work through MessageChannel, which the page's
// fake clock leaves alone, so a few round trips of it let that work finish.
async function settled(): Promise<void> {
  await Promise.all(inFlight);
  await page.evaluate(async () => {
    for (let i = 0; i < 3; i++) {
      await new Promise<void>((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve();
        channel.port2.postMessage(0);
      });
    }
  });
}

beforeEach(async () => {
  core = new SimulatedCore();
  core.windowLabel = "widget";
  inFlight = [];
  recorder = new SimulatedRecorder(core, (event, payload) => {
    inFlight.push(emitToPage(page, event, payload));
  });
  recorder.status = { is_active: true, is_paused: false, project_id: GUIDE };
  // The window the core opens for a recording: 240 x 60.
  page = await session.openPage({ width: 240, height: 60 }, core);
});

const bar = () => page.getByTestId("capture-widget");
const button = (name: string) => page.getByRole("button", { name, exact: true });
const buttonNames = () => page.getByRole("button").evaluateAll((all) => all.map((b) => b.getAttribute("aria-label")));
const borderColour = () => bar().evaluate((el) => getComputedStyle(el).borderTopColor);

async function open(): Promise<void> {
  await session.goto();
  await bar().waitFor();
}

describe("capture widget", () => {
  it("fills its window and comes up recording with three buttons, placed in the corner", async () => {
    await open();
    await button("Stop").waitFor();
    expect(await bar().boundingBox()).toEqual({ x: 0, y: 0, width: 240, height: 60 });
    expect(await bar().innerText()).toMatch(/^RECORDING/);
    expect(await buttonNames()).toEqual(["Manual Capture", "Pause", "Stop"]);
    for (const name of ["Manual Capture", "Pause", "Stop"]) {
      const box = (await button(name).boundingBox())!;
      expect(box.x + box.width).toBeLessThanOrEqual(240);
    }
    const dot = page.getByTestId("widget-status-dot");
    expect(await dot.evaluate((el) => [getComputedStyle(el).backgroundColor, getComputedStyle(el).animationName])).toEqual(["rgb(239, 68, 68)", "pulse"]);
    await expect.poll(() => core.callsOf("plugin:window|set_position")).toEqual([{ x: 1640, y: 980 }]);
  });

  it("leaves its corners clear: the document's start-up colours go once it draws", async () => {
    await open();
    expect(await page.evaluate(() => [getComputedStyle(document.body).backgroundColor, getComputedStyle(document.documentElement).backgroundColor])).toEqual([
      "rgba(0, 0, 0, 0)",
      "rgba(0, 0, 0, 0)",
    ]);
  });

  it("shows Ready without buttons until the core reports a running recording", async () => {
    recorder.status = { is_active: false, is_paused: false, project_id: null };
    await open();
    await bar().getByText("Ready").waitFor();
    expect(await buttonNames()).toEqual([]);
    await emitToPage(page, "recording_status_changed", { is_active: true, is_paused: false, project_id: GUIDE });
    await button("Stop").waitFor();
    expect(await bar().innerText()).toMatch(/^RECORDING/);
  });

  it("pauses and resumes through the core, all buttons staying", async () => {
    await open();
    await button("Pause").click();
    await button("Resume").waitFor();
    expect(await bar().innerText()).toMatch(/^PAUSED/);
    expect(await buttonNames()).toEqual(["Manual Capture", "Resume", "Stop"]);
    expect(await page.getByTestId("widget-status-dot").evaluate((el) => getComputedStyle(el).backgroundColor)).toBe("rgb(245, 158, 11)");
    await button("Resume").click();
    await button("Pause").waitFor();
    expect(core.callsOf("set_pause_status")).toEqual([{ paused: true }, { paused: false }]);
    expect(recorder.status.is_paused).toBe(false);
  });

  it("flashes its border green from a capture until 500 ms after the last one, also while paused", async () => {
    await page.clock.install({ time: new Date("2026-06-01T12:00:00Z") });
    await open();
    await button("Pause").click();
    await button("Resume").waitFor();
    await page.clock.pauseAt(new Date("2026-06-01T12:10:00Z"));
    const flash = () => bar().getAttribute("data-flash");
    const neutral = await borderColour();
    await button("Manual Capture").click();
    await expect.poll(() => recorder.capturedSteps).toBe(1);
    await page.clock.runFor(0);
    await expect.poll(flash).toBe("on");
    // The colour fades in over 300 ms of the browser's own time.
    await expect.poll(borderColour).toBe("rgb(16, 185, 129)");
    await page.clock.runFor(200);
    await button("Manual Capture").click();
    await expect.poll(() => recorder.capturedSteps).toBe(2);
    await settled();
    await page.clock.runFor(499);
    expect(await flash()).toBe("on");
    await page.clock.runFor(1);
    expect(await flash()).toBe("off");
    await expect.poll(borderColour).toBe(neutral);
  });

  it("stops, falling back to Ready without buttons", async () => {
    await open();
    await button("Stop").click();
    await bar().getByText("Ready").waitFor();
    expect(await buttonNames()).toEqual([]);
    expect(core.callsOf("stop_recording")).toHaveLength(1);
    expect(recorder.status.is_active).toBe(false);
  });

  it("shows a failed action on one line in red with a light red border until dismissed", async () => {
    core.on("capture_manual_step", () => {
      throw new ConnectionLost();
    });
    await open();
    await button("Manual Capture").click();
    const message = page.locator("#widget-recorder-error");
    await message.waitFor({ timeout: 10_000 });
    expect(await message.getAttribute("title")).toMatch(/^Lost connection to the app backend/);
    const [cut, wrapping] = await message.evaluate((el) => [el.scrollWidth > el.clientWidth, getComputedStyle(el).whiteSpace]);
    expect([cut, wrapping]).toEqual([true, "nowrap"]);
    await expect.poll(borderColour).toBe("rgb(252, 165, 165)");
    await button("Dismiss error").click();
    expect(await message.count()).toBe(0);
    expect(core.callsOf("capture_manual_step")).toHaveLength(8);
  });

  it("drags its window from the status, not from the buttons", async () => {
    await open();
    await button("Stop").waitFor();
    await bar().getByText("Recording").hover();
    expect(await bar().evaluate((el) => getComputedStyle(el).cursor)).toBe("move");
    await page.mouse.down();
    await page.mouse.up();
    await expect.poll(() => core.callsOf("plugin:window|start_dragging").length).toBe(1);
    await button("Pause").click();
    await button("Resume").waitFor();
    expect(core.callsOf("plugin:window|start_dragging")).toHaveLength(1);
    // Placed once: pausing does not move it back.
    expect(core.callsOf("plugin:window|set_position")).toHaveLength(1);
  });

  it.each([
    ["en", ["RECORDING", "PAUSED", "READY"], ["Manual Capture", "Pause", "Stop"], "Resume"],
    ["nl", ["OPNEMEN", "GEPAUZEERD", "GEREED"], ["Handmatige opname", "Pauzeren", "Stoppen"], "Hervatten"],
  ])("speaks %s", async (language, [recording, paused, ready], names, resume) => {
    core.settings.set("app_locale", language);
    await open();
    await button(names[2]).waitFor();
    expect(await bar().innerText()).toContain(recording);
    expect(await cutTexts(bar())).toEqual([]);
    expect(await buttonNames()).toEqual(names);
    for (const name of names) expect(await button(name).getAttribute("title")).toBe(name);
    await button(names[1]).click();
    await button(resume).waitFor();
    expect(await bar().innerText()).toContain(paused);
    expect(await cutTexts(bar())).toEqual([]);
    await button(names[2]).click();
    await bar().getByText(ready, { exact: false }).waitFor();
    expect(await cutTexts(bar())).toEqual([]);
  });
});
