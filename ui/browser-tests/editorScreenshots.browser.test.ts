// The screenshots in the guide editor of the built page, in Chromium: the
// step cards' viewers framed, zoomed and masked through the simulated core,
// which keeps the steps and the screenshot files across restarts.
import { beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { SimulatedCore } from "../src/bridge/testing/simulatedCore";
import type { Project } from "../src/records/project";
import type { Step } from "../src/records/step";
import { browserSession } from "./support/browserSession";
import { imagePixels } from "./support/imagePixels";
import { encodePng } from "./support/pngFixture";

const START = new Date("2026-06-01T12:00:00Z");
const PAUSED = new Date("2026-06-01T12:10:00Z");

// Light blue with a black and white checkerboard at (1000..1400, 600..800).
const BACKGROUND: [number, number, number] = [200, 220, 240];
const inChecker = (x: number, y: number) => x >= 1000 && x < 1400 && y >= 600 && y < 800;
const fixture = encodePng(1920, 1080, (x, y) => (inChecker(x, y) ? ((x + y) % 2 ? [255, 255, 255] : [0, 0, 0]) : BACKGROUND));

const session = browserSession({ assets: true });
let page: Page;
let core: SimulatedCore;
let guide: Project;
let clicked: Step;
let manual: Step;

const fileOf = (step: Step) => `${core.guides.storageRoot}/${step.image_path}`;
const urlOf = (step: Step) => `${session.assets.origin}/${encodeURIComponent(fileOf(step))}`;

beforeEach(() => {
  core = new SimulatedCore();
  session.assets.files = core.guides.files;
  guide = core.guides.addGuide({ title: "Expenses" });
  clicked = core.guides.addStep(guide.id, { instruction_raw: 'Click on: "Save"', click_x: 1800, click_y: 1000 });
  core.guides.addStep(guide.id, { action_type: "information", instruction_raw: "New information", image_path: "NONE", click_x: null, click_y: null });
  manual = core.guides.addStep(guide.id, { action_type: "manual", instruction_raw: "Manual capture", click_x: null, click_y: null });
  for (const step of [clicked, manual]) core.guides.files.set(fileOf(step), fixture);
});

// A fresh browser profile each time, as after a restart of the program; the
// page's timers run only when a test says so once both screenshots are in.
async function openEditor(): Promise<void> {
  page = await session.openPage({ width: 1600, height: 900 }, core);
  await page.clock.install({ time: START });
  await session.goto();
  await page.getByRole("main").locator("tbody tr", { hasText: "Expenses" }).click();
  await page.getByRole("main").getByRole("heading", { level: 1, name: "Expenses" }).waitFor();
  await expect
    .poll(() => frames().locator("img").evaluateAll((imgs) => imgs.length === 2 && imgs.every((i) => (i as HTMLImageElement).naturalWidth > 0)))
    .toBe(true);
  await page.clock.pauseAt(PAUSED);
}

const frames = () => page.getByRole("main").getByTestId("screenshot-frame");
const card = (step: Pick<Step, "id">) => page.locator(`#step-card-${step.id}`);
const frame = (step: Step) => card(step).getByTestId("screenshot-frame");
const panText = (step: Step) => frame(step).getByText(/^(Pan|Verschuiving): /).innerText();
const viewportCalls = () => core.callsOf("update_step_viewport");
const stored = (step: Step) => core.guides.stepsOf(guide.id).find((s) => s.id === step.id)!;
const column = () => page.getByTestId("step-cards");

// Pixels of the screenshot as a frame shows it now, by image position.
function pixels(step: Step, points: [number, number][]): Promise<number[][]> {
  return imagePixels(frame(step).locator("img"), points);
}

// Drags between two image pixels of a frame shown at the given view.
async function drag(step: Step, view: { z: number; x: number; y: number }, from: [number, number], to: [number, number]) {
  const box = (await frame(step).boundingBox())!;
  const s = box.width / 1014;
  const at = ([px, py]: [number, number]) => ({ x: box.x + (view.x + px * view.z) * s, y: box.y + (view.y + py * view.z) * s });
  const [a, b] = [at(from), at(to)];
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move((a.x + b.x) / 2, (a.y + b.y) / 2);
  await page.mouse.move(b.x, b.y);
  await page.mouse.up();
}

// What the page would hit at the centre of an element.
async function hitAt(box: { x: number; y: number; width: number; height: number }) {
  return page.evaluate(
    ([x, y]) => {
      const hit = document.elementFromPoint(x, y);
      return hit?.closest("article")?.id ?? hit?.getAttribute("data-testid") ?? null;
    },
    [box.x + box.width / 2, box.y + box.height / 2],
  );
}

describe("screenshots in the guide editor", () => {
  it("frames a 1920 x 1080 step clicked at (1800, 1000) clamped round the click, ringed in orange, and stores nothing", async () => {
    await openEditor();
    expect(await panText(clicked)).toBe("Pan: -906, -518");
    expect(await frame(clicked).locator("img").getAttribute("src")).toBe(urlOf(clicked));
    expect(await frame(clicked).getByTestId("click-marker").locator("circle").getAttribute("stroke")).toBe("#FFA500");
    // The frame stands within three quarters of its card, in its proportion.
    const [box, article] = [(await frame(clicked).boundingBox())!, (await card(clicked).boundingBox())!];
    expect(box.width).toBeLessThanOrEqual(article.width * 0.75);
    expect(box.height).toBeCloseTo((box.width * 562) / 1014, 0);
    expect(await panText(manual)).toBe("Pan: -453, -259");
    expect(await frame(manual).getByTestId("click-marker").count()).toBe(0);
    // An information step has text only.
    const information = core.guides.stepsOf(guide.id)[1];
    expect(await card(information).getByRole("heading").innerText()).toBe("New information");
    expect(await card(information).getByTestId("screenshot-frame").count()).toBe(0);
    await page.clock.runFor(2000);
    expect(viewportCalls()).toEqual([]);
  });

  it("stores one view per burst of zoom changes, and opens at the stored view after a restart", async () => {
    await openEditor();
    await frame(clicked).hover();
    for (let i = 0; i < 5; i++) await frame(clicked).getByRole("button", { name: "Zoom In" }).click();
    await page.clock.runFor(499);
    expect(viewportCalls()).toEqual([]);
    await page.clock.runFor(1);
    expect(viewportCalls()).toEqual([{ id: clicked.id, projectId: guide.id, zoom: expect.closeTo(2, 9), x: -2706, y: -1518, libraryId: "local" }]);

    // Slider and percentage field in one burst: only the last view is stored.
    await frame(clicked).getByRole("slider", { name: "Zoom Level Slider" }).fill("20");
    expect(await panText(clicked)).toBe("Pan: 315, 173");
    const field = frame(clicked).getByRole("textbox", { name: "Enter custom zoom percentage" });
    await field.fill("150");
    await field.press("Enter");
    await page.clock.runFor(500);
    expect(viewportCalls()).toHaveLength(2);
    const last = viewportCalls()[1];
    expect(last).toMatchObject({ id: clicked.id, zoom: 1.5 });
    expect(stored(clicked)).toMatchObject({ viewport_zoom: 1.5, viewport_x: last.x, viewport_y: last.y });
    await expect.poll(() => panText(clicked)).toBe(`Pan: ${last.x}, ${last.y}`);

    await openEditor();
    expect(await panText(clicked)).toBe(`Pan: ${last.x}, ${last.y}`);
    expect(await frame(clicked).getByRole("slider", { name: "Zoom Level Slider" }).inputValue()).toBe("150");
    await page.clock.runFor(1000);
    expect(viewportCalls()).toHaveLength(2);
  });

  it("masks with only that card in reach, marks the step masked, loads the new file with ?t= and shows it after a restart", async () => {
    await openEditor();
    const scrollTop = () => column().evaluate((el) => el.scrollTop);
    await frame(clicked).hover();
    await frame(clicked).getByRole("button", { name: "PII Masking Tool" }).click();
    await frame(clicked).getByTestId("masking-surface").waitFor();
    await page.getByTestId("modal-backdrop").waitFor();
    await page.clock.runFor(50);

    // The masked card lies above the dimming layer; the rest of the editor under it.
    const information = core.guides.stepsOf(guide.id)[1];
    expect(await hitAt((await card(clicked).getByRole("heading").boundingBox())!)).toBe(`step-card-${clicked.id}`);
    for (const other of [card(information), page.getByRole("button", { name: "Start Capture" }), page.getByRole("region", { name: "Steps" })]) {
      expect(await hitAt((await other.boundingBox())!)).toBe("modal-backdrop");
    }
    // Neither the wheel nor the editor's keys move anything.
    const area = (await column().boundingBox())!;
    await page.mouse.move(area.x + area.width / 2, area.y + area.height / 2);
    await page.mouse.wheel(0, 600);
    await page.clock.runFor(200);
    expect(await scrollTop()).toBe(0);
    await page.keyboard.press("Backspace");
    expect(await page.getByRole("main").getAttribute("data-screen")).toBe("guide");

    await drag(clicked, { z: 1, x: -906, y: -518 }, [1100, 650], [1300, 750]);
    // The page's clock stands still: the save time is now.
    const savedAt = await page.evaluate(() => Date.now());
    await frame(clicked).getByRole("button", { name: "Save Masked Image" }).click();
    await frame(clicked).getByTestId("masking-surface").waitFor({ state: "detached" });
    expect(core.callsOf("save_masked_image")).toEqual([{ id: clicked.id, projectId: guide.id, base64Image: expect.any(String), libraryId: "local" }]);
    expect(stored(clicked).is_masked).toBe(true);
    await expect.poll(() => frame(clicked).locator("img").getAttribute("src")).toBe(`${urlOf(clicked)}?t=${savedAt}`);
    await expect.poll(() => pixels(clicked, [[1200, 700]])).toEqual([[0, 0, 0]]);
    expect(await pixels(clicked, [[1095, 700], [500, 500]])).toEqual([[255, 255, 255], BACKGROUND]);
    expect(await panText(clicked)).toBe("Pan: -906, -518");
    // The layer has gone: the column scrolls again.
    expect(await page.getByTestId("modal-backdrop").count()).toBe(0);
    await page.mouse.move(area.x + area.width / 2, area.y + area.height / 2);
    await page.mouse.wheel(0, 600);
    await expect.poll(scrollTop).toBeGreaterThan(0);

    await openEditor();
    expect(await frame(clicked).locator("img").getAttribute("src")).toBe(urlOf(clicked));
    expect(await pixels(clicked, [[1200, 700], [1105, 655], [1295, 745]])).toEqual([[0, 0, 0], [0, 0, 0], [0, 0, 0]]);
    expect(await pixels(manual, [[1201, 700]])).toEqual([[255, 255, 255]]);
  });

  it("takes Escape while masking as a cancel, not as leaving the editor", async () => {
    await openEditor();
    await frame(clicked).hover();
    await frame(clicked).getByRole("button", { name: "PII Masking Tool" }).click();
    // The layer takes the focus on the next frame.
    await page.getByTestId("modal-backdrop").waitFor();
    await page.clock.runFor(50);
    await drag(clicked, { z: 1, x: -906, y: -518 }, [1100, 650], [1300, 750]);
    await page.keyboard.press("Escape");
    await frame(clicked).getByTestId("masking-surface").waitFor({ state: "detached" });
    expect(await page.getByTestId("modal-backdrop").count()).toBe(0);
    expect(await page.getByRole("main").getAttribute("data-screen")).toBe("guide");
    expect(core.callsOf("save_masked_image")).toEqual([]);
    // With masking over, Escape is the editor's again.
    await page.keyboard.press("Escape");
    await expect.poll(() => page.getByRole("main").getAttribute("data-screen")).toBe("dashboard");
  });

  it.each([
    ["en", "Zoom In", "PII Masking Tool", "Step Capture", "Pan: -906, -518", "Masking Mode"],
    ["nl", "Inzoomen", "Persoonsgegevens maskeren", "Schermafbeelding van de stap", "Verschuiving: -906, -518", "Maskeermodus"],
  ])("speaks %s in the viewer", async (language, zoomIn, maskTool, alt, pan, mode) => {
    core.settings.set("app_locale", language);
    await openEditor();
    await frame(clicked).hover();
    expect(await frame(clicked).getByRole("button", { name: zoomIn, exact: true }).getAttribute("title")).toBe(zoomIn);
    expect(await frame(clicked).locator("img").getAttribute("alt")).toBe(alt);
    expect(await panText(clicked)).toBe(pan);
    await frame(clicked).getByRole("button", { name: maskTool, exact: true }).click();
    await frame(clicked).getByText(mode, { exact: true }).waitFor();
  });
});

describe("a guide of a thousand recorded steps", () => {
  it("asks for the screenshots of the cards near the view only, from its first frame on", async () => {
    const long = core.guides.addGuide({ title: "Long recording" });
    for (let i = 1; i <= 1000; i++) {
      const step = core.guides.addStep(long.id, { instruction_raw: `Click on: "Item ${i}"`, click_x: 900, click_y: 500 });
      core.guides.files.set(fileOf(step), fixture);
    }
    const steps = core.guides.stepsOf(long.id);
    page = await session.openPage({ width: 1600, height: 900 }, core);
    await session.goto();
    // Every card the page ever draws, even one it takes away before a frame.
    await page.evaluate(() => {
      const drawn = new Set<Element>();
      (window as unknown as { drawnCards: Set<Element> }).drawnCards = drawn;
      const note = (node: Node) => {
        if (!(node instanceof Element)) return;
        if (node.matches("article")) drawn.add(node);
        for (const card of node.querySelectorAll("article")) drawn.add(card);
      };
      new MutationObserver((records) => {
        for (const record of records) [...record.addedNodes, ...record.removedNodes].forEach(note);
      }).observe(document.body, { childList: true, subtree: true });
    });
    await page.getByRole("main").locator("tbody tr", { hasText: "Long recording" }).click();
    // A thousand steps take a while to arrive on a busy machine.
    await expect
      .poll(
        () => frames().locator("img").evaluateAll((imgs) => imgs.length > 0 && imgs.every((i) => (i as HTMLImageElement).naturalWidth > 0)),
        { timeout: 30_000 },
      )
      .toBe(true);
    const shown = await frames().locator("img").count();
    const drawn = await page.evaluate(() => (window as unknown as { drawnCards: Set<Element> }).drawnCards.size);
    const asked = new Set(session.assets.requests.map((url) => decodeURIComponent(url.split(/[?#]/)[0].slice(1))));
    // The first cards, the ones near the top of the view, and none beyond.
    const firstFiles = steps.slice(0, shown).map(fileOf);
    expect(shown).toBeGreaterThan(0);
    expect(shown).toBeLessThan(20);
    expect(drawn).toBe(shown);
    expect([...asked].sort()).toEqual([...firstFiles].sort());
  });
});
