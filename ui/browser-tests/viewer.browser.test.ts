// The screenshot viewer and its masking in Chromium, in step cards wired as
// the guide editor wires them, against a simulated core that keeps the
// guide's steps and screenshot files across page loads.
import { beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { CoreError, SimulatedCore } from "../src/bridge/testing/simulatedCore";
import type { ViewerStep } from "../src/viewer";
import { browserSession } from "./support/browserSession";
import { animationFrames } from "./support/animationFrames";
import { imagePixels } from "./support/imagePixels";
import { onTop } from "./support/onTop";
import { VIEWER_HARNESS_DIST } from "./support/paths";
import { encodePng } from "./support/pngFixture";

const ROOT = "/home/ann/.local/share/com.tesmora.desktop/storage/";
const GUIDE = "6f1c2a7e-3b7d-4f5e-9a8b-1c2d3e4f5a6b";
const CLICKED = "0b3d1c1e-8d2a-4a57-9f44-5f3e2a1b0c9d";
const MANUAL = "7a2e4c9d-1f3b-4d6a-8e5c-2b4d6f8a0c1e";
const START = new Date("2026-06-01T12:00:00Z");
const PAUSED = new Date("2026-06-01T12:10:00Z");

// Light blue, with a one-pixel black and white checkerboard at (1000..1400, 600..800).
const BACKGROUND: [number, number, number] = [200, 220, 240];
const inChecker = (x: number, y: number) => x >= 1000 && x < 1400 && y >= 600 && y < 800;
const original = (x: number, y: number): number[] => (inChecker(x, y) ? ((x + y) % 2 ? [255, 255, 255] : [0, 0, 0]) : BACKGROUND);
const fixture = encodePng(1920, 1080, (x, y) => original(x, y) as [number, number, number]);

const session = browserSession({ root: VIEWER_HARNESS_DIST, assets: true });
let page: Page;
let core: SimulatedCore;
let steps: ViewerStep[];

const imagePath = (name: string) => `projects/${GUIDE}/images/${name}`;
const filePath = (name: string) => `${ROOT}${imagePath(name)}`;

function guideCore(): SimulatedCore {
  const simulated = new SimulatedCore();
  simulated.on("get_storage_path_for_id", () => ROOT);
  simulated.on("get_steps", () => steps.map((s) => ({ ...s })));
  simulated.on("update_step_viewport", ({ id, zoom, x, y }) => {
    steps = steps.map((s) => (s.id === id ? { ...s, viewport_zoom: zoom as number, viewport_x: x as number, viewport_y: y as number } : s));
    return null;
  });
  simulated.on("save_masked_image", ({ id, base64Image }) => {
    const step = steps.find((s) => s.id === id);
    if (!step) throw new CoreError("Step not found");
    const text = String(base64Image);
    session.assets.files.set(`${ROOT}${step.image_path}`, Buffer.from(text.slice(text.indexOf(",") + 1), "base64"));
    return null;
  });
  return simulated;
}

beforeEach(async () => {
  session.assets.files.set(filePath("clicked.png"), fixture);
  session.assets.files.set(filePath("manual.png"), fixture);
  steps = [
    { id: CLICKED, project_id: GUIDE, image_path: imagePath("clicked.png"), action_type: "click", click_x: 1800, click_y: 1000, viewport_zoom: null, viewport_x: null, viewport_y: null },
    { id: MANUAL, project_id: GUIDE, image_path: imagePath("manual.png"), action_type: "manual", click_x: null, click_y: null, viewport_zoom: null, viewport_x: null, viewport_y: null },
  ];
  core = guideCore();
});

// A fresh browser profile each time: a restart of the program.
async function openGuide({ width = 1014, language = "en" } = {}): Promise<void> {
  page = await session.openPage({ width: 1200, height: 800 }, core);
  await page.addInitScript((lang) => localStorage.setItem("tesmora-locale", lang), language);
  await page.clock.install({ time: START });
  await session.goto(`/?guide=${GUIDE}&width=${width}&files=${encodeURIComponent(session.assets.origin)}`);
  await expect
    .poll(() => page.locator("img").evaluateAll((imgs) => imgs.length === 2 && imgs.every((i) => (i as HTMLImageElement).naturalWidth > 0)))
    .toBe(true);
  // From here on the page's timers run only when a test says so.
  await page.clock.pauseAt(PAUSED);
}

const frame = (n = 0) => page.getByTestId("screenshot-frame").nth(n);
const panText = (n = 0) => frame(n).getByText(/^(Pan|Verschuiving): /).innerText();
const viewportCalls = () => core.callsOf("update_step_viewport");

// The screen point of an image pixel in frame n, for a view and frame scale.
async function screenPoint(n: number, view: { z: number; x: number; y: number }, px: number, py: number) {
  const box = (await frame(n).boundingBox())!;
  const s = box.width / 1014;
  return { x: box.x + (view.x + px * view.z) * s, y: box.y + (view.y + py * view.z) * s };
}

async function drag(n: number, view: { z: number; x: number; y: number }, from: [number, number], to: [number, number]) {
  const a = await screenPoint(n, view, ...from);
  const b = await screenPoint(n, view, ...to);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move((a.x + b.x) / 2, (a.y + b.y) / 2);
  await page.mouse.move(b.x, b.y);
  await page.mouse.up();
}

// Pixels of the screenshot as frame n shows it now, by image position.
function pixels(n: number, points: [number, number][]): Promise<number[][]> {
  return imagePixels(page.getByTestId("screenshot-frame").nth(n).locator("img"), points);
}

const HD_CLICK_VIEW = { z: 1, x: -906, y: -518 };
const HD_CENTRED_VIEW = { z: 1, x: -453, y: -259 };

describe("framing", () => {
  it("opens a 1920 x 1080 screenshot clicked at (1800, 1000) at zoom 1, clamped, ringed, and stores nothing", async () => {
    await openGuide();
    expect(await panText()).toBe("Pan: -906, -518");
    const box = (await frame().boundingBox())!;
    expect([box.width, box.height]).toEqual([1014, 562]);
    await expect.poll(async () => (await frame().locator("img").boundingBox())!.x - box.x).toBeCloseTo(-906, 0);
    const img = (await frame().locator("img").boundingBox())!;
    expect([img.y - box.y, img.width, img.height]).toEqual([-518, 1920, 1080]);
    // The ring sits on the click: 1800 - 906, 1000 - 518.
    const ring = (await frame().getByTestId("click-marker").locator("circle").boundingBox())!;
    expect([ring.x + ring.width / 2 - box.x, ring.y + ring.height / 2 - box.y]).toEqual([894, 482]);
    expect(ring.width).toBeCloseTo(47, 0);
    expect(await frame(1).getByTestId("click-marker").count()).toBe(0);
    await page.clock.runFor(2000);
    expect(viewportCalls()).toEqual([]);
  });

  it("draws no click marker while the screenshot's size is unknown", async () => {
    session.assets.files.delete(filePath("clicked.png"));
    page = await session.openPage({ width: 1200, height: 800 }, core);
    await session.goto(`/?guide=${GUIDE}&width=1014&files=${encodeURIComponent(session.assets.origin)}`);
    // The other card's picture has loaded and the missing one has failed.
    await expect.poll(() => frame(1).locator("img").evaluate((img: HTMLImageElement) => img.naturalWidth)).toBe(1920);
    await expect.poll(() => session.assets.requests.some((r) => r.includes("clicked.png"))).toBe(true);
    await animationFrames(page, 2);
    expect(await frame().getByTestId("click-marker").count()).toBe(0);
  });

  it("shows its controls only while the pointer is over the frame", async () => {
    await openGuide();
    const zoomIn = frame().getByRole("button", { name: "Zoom In" });
    const opacity = () => zoomIn.evaluate((el) => getComputedStyle(el.parentElement!.parentElement!).opacity);
    expect(await opacity()).toBe("0");
    await frame().hover();
    await expect.poll(opacity).toBe("1");
    await page.mouse.move(1190, 790);
    await expect.poll(opacity).toBe("0");
  });

  // Every control of a bar lies inside the frame and is the element hit at
  // its own middle, so a click reaches it.
  async function reachable(names: string[]): Promise<string[]> {
    const box = (await frame().boundingBox())!;
    const unreachable: string[] = [];
    for (const name of names) {
      const control = frame().getByRole(name === "Zoom Level Slider" ? "slider" : "button", { name, exact: true });
      const b = (await control.boundingBox())!;
      const inside = b.x >= box.x && b.y >= box.y && b.x + b.width <= box.x + box.width + 0.5 && b.y + b.height <= box.y + box.height + 0.5;
      if (!inside || !(await onTop(control))) unreachable.push(name);
    }
    return unreachable;
  }

  it.each([248, 420, 1014])("keeps every control in reach in a frame %i px wide, masking's as well", async (frameWidth) => {
    await openGuide({ width: frameWidth });
    await frame().hover();
    await expect.poll(() => frame().getByRole("button", { name: "Zoom In" }).evaluate((el) => getComputedStyle(el.parentElement!.parentElement!).opacity)).toBe("1");
    expect(await reachable(["Zoom In", "Zoom Out", "Reset View", "PII Masking Tool", "Zoom Level Slider"])).toEqual([]);
    await frame().getByRole("button", { name: "PII Masking Tool" }).click();
    await frame().getByTestId("masking-surface").waitFor();
    expect(await reachable(["Redact (Black box)", "Blur area", "Clear all masks", "Save Masked Image", "Cancel"])).toEqual([]);
  });

  it("zooms by buttons, slider and percentage field, storing once after each burst", async () => {
    await openGuide();
    await frame().hover();
    for (let i = 0; i < 5; i++) await frame().getByRole("button", { name: "Zoom In" }).click();
    await page.clock.runFor(499);
    expect(viewportCalls()).toEqual([]);
    await page.clock.runFor(1);
    expect(viewportCalls()).toHaveLength(1);
    expect(viewportCalls()[0]).toMatchObject({ id: CLICKED, projectId: GUIDE, zoom: expect.closeTo(2, 9), x: -2706, y: -1518, libraryId: "local" });
    expect(await frame().getByRole("slider", { name: "Zoom Level Slider" }).inputValue()).toBe("200");

    // Zoomed out below the frame: centred.
    await frame().getByRole("slider", { name: "Zoom Level Slider" }).fill("20");
    expect(await panText()).toBe("Pan: 315, 173");
    const field = frame().getByRole("textbox", { name: "Enter custom zoom percentage" });
    for (const [typed, shown] of [["abc", "20"], ["1000", "500"], ["0", "10"], ["150", "150"]]) {
      await field.fill(typed);
      await field.press("Enter");
      expect([typed, await field.inputValue()]).toEqual([typed, shown]);
      await page.clock.runFor(100);
    }
    await page.clock.runFor(500);
    expect(viewportCalls()).toHaveLength(2);
    expect(viewportCalls()[1]).toMatchObject({ zoom: 1.5 });
    // The stored whole offsets come back into the view.
    const stored = viewportCalls()[1];
    await expect.poll(panText).toBe(`Pan: ${stored.x}, ${stored.y}`);
  });

  it("pans by dragging at the frame's own scale, never past the image's edges", async () => {
    await openGuide({ width: 507 });
    const box = (await frame(1).boundingBox())!;
    expect([box.width, box.height]).toEqual([507, 281]);
    expect(await panText(1)).toBe("Pan: -453, -259");
    const start = { x: box.x + 200, y: box.y + 100 };
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    await page.mouse.move(start.x + 50, start.y + 20);
    // 50 screen pixels are 100 frame units at half scale.
    expect(await panText(1)).toBe("Pan: -353, -219");
    await page.mouse.move(start.x + 250, start.y + 150);
    expect(await panText(1)).toBe("Pan: 0, 0");
    // Leaving the frame ends the pan, even with the button still held.
    await page.mouse.move(start.x + 250, box.y + box.height + 20);
    await page.mouse.move(start.x - 100, start.y);
    expect(await panText(1)).toBe("Pan: 0, 0");
    await page.mouse.up();
    await page.clock.runFor(500);
    expect(viewportCalls()).toEqual([{ id: MANUAL, projectId: GUIDE, zoom: 1, x: 0, y: 0, libraryId: "local" }]);
  });

  it("goes back to the default framing with Reset View and stores it", async () => {
    steps[0] = { ...steps[0], viewport_zoom: 2.5, viewport_x: -3000, viewport_y: -2000 };
    await openGuide();
    expect(await panText()).toBe("Pan: -3000, -2000");
    await frame().hover();
    await frame().getByRole("button", { name: "Reset View" }).click();
    expect(await panText()).toBe("Pan: -906, -518");
    await page.clock.runFor(500);
    expect(viewportCalls()).toEqual([{ id: CLICKED, projectId: GUIDE, zoom: 1, x: -906, y: -518, libraryId: "local" }]);
  });
});

describe("masking", () => {
  async function startMasking(n = 0) {
    await frame(n).hover();
    await frame(n).getByRole("button", { name: "PII Masking Tool" }).click();
    await frame(n).getByTestId("masking-surface").waitFor();
  }
  const maskingOff = (n = 0) => frame(n).getByTestId("masking-surface").waitFor({ state: "detached" });
  const saveButton = (n = 0) => frame(n).getByRole("button", { name: "Save Masked Image" });
  const unmasked = (points: [number, number][]) => points.map(([x, y]) => original(x, y));

  it("draws a black box, saves it, loads the image again with ?t= and shows it after a restart", async () => {
    await openGuide();
    await startMasking();
    expect(await frame().getByText("Masking Mode").isVisible()).toBe(true);
    expect(await frame().getByText("Drag to draw mask").isVisible()).toBe(true);
    expect(await saveButton().isDisabled()).toBe(true);
    await drag(0, HD_CLICK_VIEW, [1100, 650], [1300, 750]);
    await saveButton().click();
    await maskingOff();

    const [call] = core.callsOf("save_masked_image");
    expect(call).toMatchObject({ id: CLICKED, projectId: GUIDE, libraryId: "local" });
    const png = Buffer.from(String(call.base64Image), "base64");
    expect([png.subarray(1, 4).toString(), png.readUInt32BE(16), png.readUInt32BE(20)]).toEqual(["PNG", 1920, 1080]);

    const masked = `/${encodeURIComponent(filePath("clicked.png"))}?t=${PAUSED.getTime()}`;
    await expect.poll(() => frame().locator("img").getAttribute("src")).toBe(`${session.assets.origin}${masked}`);
    expect(session.assets.requests).toContain(masked);
    await expect.poll(() => pixels(0, [[1200, 700]])).toEqual([[0, 0, 0]]);
    const outside: [number, number][] = [[1098, 700], [1200, 752], [500, 500]];
    expect(await pixels(0, outside)).toEqual(unmasked(outside));
    // The same zoom and place as before the save, and no view stored.
    expect(await panText()).toBe("Pan: -906, -518");
    expect(viewportCalls()).toEqual([]);

    await openGuide();
    expect(await frame().locator("img").getAttribute("src")).toBe(`${session.assets.origin}/${encodeURIComponent(filePath("clicked.png"))}`);
    expect(await pixels(0, [[1200, 700], [1102, 652], [1298, 748]])).toEqual([[0, 0, 0], [0, 0, 0], [0, 0, 0]]);
  });

  it("blurs over the masks drawn before, and blacks out over a blur; Enter saves", async () => {
    // A half-size frame: the pointer is read at the frame's scale.
    await openGuide({ width: 507 });
    await startMasking(1);
    const blur = frame(1).getByRole("button", { name: "Blur area" });
    const redact = frame(1).getByRole("button", { name: "Redact (Black box)" });
    // Blur A, then a black box B over part of it, then blur C over part of B.
    await blur.click();
    await drag(1, HD_CENTRED_VIEW, [1000, 600], [1100, 700]);
    await redact.click();
    await drag(1, HD_CENTRED_VIEW, [1050, 650], [1150, 750]);
    await blur.click();
    await drag(1, HD_CENTRED_VIEW, [1120, 720], [1280, 800]);
    await page.keyboard.press("Enter");
    await maskingOff(1);
    await expect.poll(() => pixels(1, [[1075, 675]])).toEqual([[0, 0, 0]]);

    const [onlyA, overlapAB, overlapBC, onlyC] = await pixels(1, [[1020, 620], [1075, 675], [1135, 735], [1240, 780]]);
    // The checkerboard under a blur turns grey.
    for (const grey of [onlyA, onlyC]) for (const channel of grey) expect(channel).toBeGreaterThan(60), expect(channel).toBeLessThan(195);
    expect(overlapAB).toEqual([0, 0, 0]);
    for (const channel of overlapBC) expect(channel).toBeLessThan(60);
  });

  it("keeps no slip of the hand, and Escape drops every mask without sending anything", async () => {
    await openGuide();
    await startMasking();
    await drag(0, HD_CLICK_VIEW, [1100, 650], [1102, 700]);
    expect(await saveButton().isDisabled()).toBe(true);
    await drag(0, HD_CLICK_VIEW, [1100, 650], [1103, 653]);
    expect(await saveButton().isDisabled()).toBe(false);
    await frame().getByRole("button", { name: "Clear all masks" }).click();
    expect(await saveButton().isDisabled()).toBe(true);
    // A drag out of the picture ends at its edge.
    await drag(0, HD_CLICK_VIEW, [1850, 1000], [2100, 1200]);
    await page.keyboard.press("Escape");
    await maskingOff();
    await page.keyboard.press("Enter");
    expect(core.callsOf("save_masked_image")).toEqual([]);
    expect(await pixels(0, [[1900, 1050]])).toEqual([BACKGROUND]);
  });

  it("cuts a drag that leaves the picture at its edge", async () => {
    await openGuide();
    await startMasking();
    await drag(0, HD_CLICK_VIEW, [1850, 1000], [2100, 1200]);
    await saveButton().click();
    await maskingOff();
    await expect.poll(() => pixels(0, [[1919, 1079]])).toEqual([[0, 0, 0]]);
    expect(await pixels(0, [[1849, 1079], [1919, 999]])).toEqual([BACKGROUND, BACKGROUND]);
  });

  it("keeps masking on with its masks after a failed save, and says so", async () => {
    const logged: string[] = [];
    await openGuide();
    page.on("console", (message) => message.type() === "error" && logged.push(message.text()));
    core.once("save_masked_image", () => {
      throw new CoreError("Step not found");
    });
    await startMasking();
    await drag(0, HD_CLICK_VIEW, [1100, 650], [1300, 750]);
    await saveButton().click();
    await page.getByRole("status").filter({ hasText: "Failed to save masked image." }).waitFor();
    expect(await onTop(page.getByRole("status").filter({ hasText: "Failed to save masked image." }))).toBe(true);
    expect(logged.some((text) => text.startsWith("Failed to save mask:") && text.includes("Step not found"))).toBe(true);
    expect(await saveButton().isDisabled()).toBe(false);
    expect(await frame().getByTestId("masking-surface").count()).toBe(1);
    // Trying again works.
    await saveButton().click();
    await maskingOff();
    expect(core.callsOf("save_masked_image")).toHaveLength(2);
  });

  it("dims the page: no wheel scrolls and no other card can be reached until masking ends", async () => {
    await openGuide();
    const column = page.getByTestId("step-column");
    const scrollTop = () => column.evaluate((el) => el.scrollTop);
    await startMasking();
    await page.getByTestId("modal-backdrop").waitFor();
    await page.clock.runFor(50);
    const box = (await column.boundingBox())!;
    await page.mouse.move(box.x + 500, box.y + 300);
    await page.mouse.wheel(0, 400);
    await page.clock.runFor(200);
    expect(await scrollTop()).toBe(0);

    const other = (await frame(1).getByRole("button", { name: "Zoom In" }).boundingBox())!;
    const hit = await page.evaluate(([x, y]) => document.elementFromPoint(x, y)?.getAttribute("data-testid"), [other.x + 5, other.y + 5]);
    expect(hit).toBe("modal-backdrop");
    await page.mouse.click(other.x + 5, other.y + 5);
    expect(await panText(1)).toBe("Pan: -453, -259");
    // The masked card itself still takes clicks and keys.
    await frame().getByRole("button", { name: "Blur area" }).click();
    await page.keyboard.press("Escape");
    await maskingOff();
    await page.mouse.move(box.x + 500, box.y + 300);
    await page.mouse.wheel(0, 400);
    await expect.poll(scrollTop).toBeGreaterThan(0);
  });
});

describe("texts", () => {
  it.each([
    ["en", ["Zoom In", "Zoom Out", "Reset View", "PII Masking Tool"], ["Redact (Black box)", "Blur area", "Clear all masks", "Save Masked Image", "Cancel"], ["ZOOM", "Pan: -906, -518"], ["Masking Mode", "Drag to draw mask"], "Failed to save masked image.", "Step Capture"],
    ["nl", ["Inzoomen", "Uitzoomen", "Weergave herstellen", "Persoonsgegevens maskeren"], ["Zwartmaken (zwart vlak)", "Gebied vervagen", "Alle maskers wissen", "Gemaskeerde afbeelding opslaan", "Annuleren"], ["ZOOMEN", "Verschuiving: -906, -518"], ["Maskeermodus", "Sleep om een masker te tekenen"], "Opslaan van de gemaskeerde afbeelding is mislukt.", "Schermafbeelding van de stap"],
  ])("in %s", async (language, viewButtons, maskButtons, viewTexts, maskTexts, failure, alt) => {
    core.on("save_masked_image", () => {
      throw new CoreError("Step not found");
    });
    await openGuide({ language });
    await frame().hover();
    for (const name of viewButtons) expect(await frame().getByRole("button", { name, exact: true }).getAttribute("title")).toBe(name);
    for (const text of viewTexts) expect(await frame().getByText(text, { exact: true }).isVisible()).toBe(true);
    expect(await frame().locator("img").getAttribute("alt")).toBe(alt);
    await frame().getByRole("button", { name: viewButtons[3] }).click();
    for (const name of maskButtons) expect(await frame().getByRole("button", { name, exact: true }).getAttribute("title")).toBe(name);
    for (const text of maskTexts) expect(await frame().getByText(text, { exact: true }).isVisible()).toBe(true);
    await drag(0, HD_CLICK_VIEW, [1100, 650], [1300, 750]);
    await frame().getByRole("button", { name: maskButtons[3] }).click();
    await page.getByRole("status").filter({ hasText: failure }).waitFor();
  });
});
