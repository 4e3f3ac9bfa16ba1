import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { i18n } from "../i18n/i18n";
import { maskingStore } from "../masking/maskingStore";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { ToastProvider } from "../toasts/ToastProvider";
import { StepCardStandIn } from "./testing/StepCardStandIn";
import type { ViewerStep } from "../shared/viewerStep";

const GUIDE = "6f1c2a7e-3b7d-4f5e-9a8b-1c2d3e4f5a6b";
const STEP = "0b3d1c1e-8d2a-4a57-9f44-5f3e2a1b0c9d";

function step(fields: Partial<ViewerStep> = {}): ViewerStep {
  return {
    id: STEP,
    project_id: GUIDE,
    image_path: `projects/${GUIDE}/images/step.png`,
    action_type: "click",
    click_x: 1800,
    click_y: 1000,
    viewport_zoom: null,
    viewport_x: null,
    viewport_y: null,
    ...fields,
  };
}

afterEach(() => maskingStore.setState({ activeMaskingId: null }));

function showViewer(record: ViewerStep = step()) {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  const core = startSimulatedCore().on("update_step_viewport", () => null);
  const view = render(
    <ToastProvider>
      <StepCardStandIn step={record} storageRoot="/data/storage" />
    </ToastProvider>,
  );
  return { core, ...view };
}

const image = () => screen.getByRole("img", { name: i18n.t("image.stepCaptureAlt") });

function loadImage(w = 1920, h = 1080) {
  const element = image() as HTMLImageElement;
  Object.defineProperty(element, "naturalWidth", { value: w, configurable: true });
  Object.defineProperty(element, "naturalHeight", { value: h, configurable: true });
  fireEvent.load(element);
}

const pan = () => screen.getByText(/^Pan: /).textContent;
const percentField = () => screen.getByRole("textbox", { name: "Enter custom zoom percentage" }) as HTMLInputElement;
const slider = () => screen.getByRole("slider", { name: "Zoom Level Slider" }) as HTMLInputElement;
const click = (name: string) => fireEvent.click(screen.getByRole("button", { name }));
const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

describe("ScreenshotViewer", () => {
  it("opens a full-HD click near the corner at zoom 1, clamped, and stores nothing", async () => {
    const { core } = showViewer();
    expect(image()).toHaveAttribute("src", `asset://localhost/${encodeURIComponent(`/data/storage/projects/${GUIDE}/images/step.png`)}`);
    expect(image()).toHaveAttribute("crossorigin", "anonymous");
    expect(image()).toHaveAttribute("draggable", "false");
    loadImage();
    expect(pan()).toBe("Pan: -906, -518");
    expect([percentField().value, slider().value]).toEqual(["100", "100"]);
    expect(image().style.transform).toBe("translate(-906px, -518px) scale(1)");
    await wait(2000);
    expect(core.callsOf("update_step_viewport")).toEqual([]);
  });

  it("stores one view 500 ms after the last of five quick zoom clicks", async () => {
    const { core } = showViewer();
    loadImage();
    for (let i = 0; i < 5; i++) click("Zoom In");
    await wait(499);
    expect(core.callsOf("update_step_viewport")).toEqual([]);
    await wait(1);
    const calls = core.callsOf("update_step_viewport");
    expect(calls).toHaveLength(1);
    expect(calls[0]).toMatchObject({ id: STEP, projectId: GUIDE, libraryId: "local", zoom: expect.closeTo(2, 9) });
    // The click stays where it was on screen: 894 - 1800 * 2.
    expect([calls[0].x, calls[0].y]).toEqual([-2706, -1518]);
    expect(slider().value).toBe("200");
  });

  it.each([
    ["1000", "500"],
    ["0", "10"],
    ["3", "10"],
    ["250", "250"],
    ["abc", "100"],
    ["", "100"],
  ])("takes %j typed in the percentage field as %s %%", async (typed, shown) => {
    showViewer();
    loadImage();
    fireEvent.change(percentField(), { target: { value: typed } });
    fireEvent.blur(percentField());
    expect(percentField().value).toBe(shown);
    expect(slider().value).toBe(shown);
  });

  it("zooms with the slider and centres a picture smaller than the frame", async () => {
    const { core } = showViewer(step({ click_x: null, click_y: null }));
    loadImage();
    fireEvent.change(slider(), { target: { value: "20" } });
    expect(pan()).toBe("Pan: 315, 173");
    await wait(500);
    expect(core.callsOf("update_step_viewport")).toEqual([{ id: STEP, projectId: GUIDE, zoom: 0.2, x: 315, y: 173, libraryId: "local" }]);
  });

  it("opens at a stored view and goes back to the default framing with Reset View, storing it", async () => {
    const { core } = showViewer(step({ viewport_zoom: 2.5, viewport_x: -3000, viewport_y: -2000 }));
    loadImage();
    expect(pan()).toBe("Pan: -3000, -2000");
    expect(percentField().value).toBe("250");
    click("Reset View");
    expect(pan()).toBe("Pan: -906, -518");
    await wait(500);
    expect(core.callsOf("update_step_viewport")).toEqual([{ id: STEP, projectId: GUIDE, zoom: 1, x: -906, y: -518, libraryId: "local" }]);
  });

  it("pans with the mouse and snaps to the stored whole offsets", async () => {
    const { core } = showViewer(step({ click_x: null, click_y: null }));
    loadImage();
    const frame = screen.getByTestId("screenshot-frame");
    fireEvent.mouseDown(frame, { button: 0, clientX: 100, clientY: 100 });
    fireEvent.mouseMove(frame, { clientX: 150.4, clientY: 90.2 });
    expect(pan()).toBe("Pan: -403, -269");
    fireEvent.mouseUp(frame);
    fireEvent.mouseMove(frame, { clientX: 400, clientY: 400 });
    await wait(500);
    expect(core.callsOf("update_step_viewport")).toEqual([{ id: STEP, projectId: GUIDE, zoom: 1, x: -403, y: -269, libraryId: "local" }]);
    await settle();
    expect(image().style.transform).toBe("translate(-403px, -269px) scale(1)");
  });

  it("does not pan from the zoom controls", () => {
    showViewer(step({ click_x: null, click_y: null }));
    loadImage();
    fireEvent.mouseDown(slider(), { button: 0, clientX: 100, clientY: 100 });
    fireEvent.mouseMove(screen.getByTestId("screenshot-frame"), { clientX: 300, clientY: 300 });
    expect(pan()).toBe("Pan: -453, -259");
  });

  it("stays inert before its image has loaded", async () => {
    const { core } = showViewer();
    click("Zoom In");
    click("Reset View");
    click("PII Masking Tool");
    fireEvent.change(percentField(), { target: { value: "300" } });
    fireEvent.blur(percentField());
    await wait(1000);
    expect(percentField().value).toBe("100");
    expect(maskingStore.getState().activeMaskingId).toBeNull();
    expect(core.callsOf("update_step_viewport")).toEqual([]);
  });

  it.each([
    ["click", true],
    ["double_click", true],
    ["right_click", true],
    ["manual", false],
    ["information", false],
    ["typing", false],
  ])("marks the click of a %s step: %s", (actionType, marked) => {
    showViewer(step({ action_type: actionType }));
    loadImage();
    const marker = screen.queryByTestId("click-marker");
    expect(marker !== null).toBe(marked);
    if (!marker) return;
    const circle = marker.querySelector("circle")!;
    expect([circle.getAttribute("r"), circle.getAttribute("stroke-width"), circle.getAttribute("stroke")]).toEqual(["22", "3", "#FFA500"]);
    expect(marker.querySelector("g")!.style.transform).toBe("translate(894px, 482px)");
  });

  it("asks for the screenshot again after a masked save, with ?t=", () => {
    showViewer(step({ last_updated: 1767225600123 }));
    expect(image().getAttribute("src")).toMatch(/step\.png\?t=1767225600123$/);
  });
});

describe("masking mode", () => {
  it("names the masked step page-wide and drops everything on Escape without sending", async () => {
    const { core } = showViewer();
    loadImage();
    click("PII Masking Tool");
    expect(maskingStore.getState().activeMaskingId).toBe(STEP);
    expect(screen.getByText("Masking Mode")).toBeInTheDocument();
    expect(screen.getByText("Drag to draw mask")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Save Masked Image" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Clear all masks" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Redact (Black box)" })).toHaveAttribute("aria-pressed", "true");
    expect(screen.queryByRole("button", { name: "Zoom In" })).toBeNull();
    fireEvent.keyDown(window, { key: "Enter" });
    fireEvent.keyDown(window, { key: "Escape" });
    await settle();
    expect(maskingStore.getState().activeMaskingId).toBeNull();
    expect(screen.getByRole("button", { name: "Zoom In" })).toBeInTheDocument();
    expect(core.callsOf("save_masked_image")).toEqual([]);
  });

  it("keeps the chosen tool when turned on again", () => {
    showViewer();
    loadImage();
    click("PII Masking Tool");
    click("Blur area");
    click("Cancel");
    click("PII Masking Tool");
    expect(screen.getByRole("button", { name: "Blur area" })).toHaveAttribute("aria-pressed", "true");
  });

  it("clears the masked step when the viewer goes", () => {
    const { unmount } = showViewer();
    loadImage();
    click("PII Masking Tool");
    unmount();
    expect(maskingStore.getState().activeMaskingId).toBeNull();
  });
});

describe("texts", () => {
  it.each([
    ["en", ["Zoom In", "Zoom Out", "Reset View", "PII Masking Tool"], "ZOOM", "Pan: -906, -518"],
    ["nl", ["Inzoomen", "Uitzoomen", "Weergave herstellen", "Persoonsgegevens maskeren"], "ZOOMEN", "Verschuiving: -906, -518"],
  ])("in %s", async (language, buttons, label, panText) => {
    await i18n.changeLanguage(language);
    showViewer();
    loadImage();
    for (const name of buttons) expect(screen.getByRole("button", { name })).toHaveAttribute("title", name);
    expect(screen.getByText(label)).toBeInTheDocument();
    expect(screen.getByText(panText)).toBeInTheDocument();
    expect(image()).toHaveAttribute("alt", language === "en" ? "Step Capture" : "Schermafbeelding van de stap");
  });
});
