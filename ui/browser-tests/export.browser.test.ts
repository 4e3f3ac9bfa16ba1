// The built page in Chromium with a simulated core: the export dialog and
// its progress overlay, the dashboard's bulk export and Settings → Export.
import { beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { SimulatedCore } from "../src/bridge/testing/simulatedCore";
import { browserSession } from "./support/browserSession";
import { cutTexts } from "./support/cutTexts";
import { encodePng } from "./support/pngFixture";

const session = browserSession({ assets: true });
let page: Page;
let core: SimulatedCore;

const TITLE = "Q3: Expenses";

beforeEach(async () => {
  core = new SimulatedCore();
  page = await session.openPage({ width: 1280, height: 900 }, core);
});

const open = () => session.openMainWindow();

const main = () => page.getByRole("main");
const toasts = () => page.getByTestId("toast-viewport").getByRole("status");
const overlay = () => page.getByTestId("export-progress");

function guideWithSteps(title = TITLE) {
  const guide = core.guides.addGuide({ title });
  core.guides.addStep(guide.id, { instruction_raw: 'Click on: "Save"', image_path: "NONE" });
  return guide;
}

async function openEditor(title = TITLE): Promise<void> {
  await open();
  await main().locator("tbody tr", { hasText: title }).first().click();
  await main().getByRole("heading", { level: 1, name: title }).waitFor();
}

describe("guide export", () => {
  it("opens Export Guide, saves to the chosen HTML file and ends with the file to open", async () => {
    const guide = guideWithSteps();
    core.exports.hold("export_project_to_html");
    core.exports.dialogAnswers.push("/home/ann/Q3_ Expenses.html");
    await openEditor();
    await main().getByRole("button", { name: "Export", exact: true }).click();
    const dialog = page.getByRole("dialog", { name: "Export Guide" });
    await dialog.waitFor();
    expect(await dialog.locator("[data-format]").evaluateAll((buttons) => buttons.map((b) => b.querySelector("span span")?.textContent))).toEqual([
      "PDF",
      "Markdown",
      "HTML",
      "Word (DOCX)",
    ]);
    const preset = dialog.getByRole("combobox", { name: "Export preset" });
    await expect.poll(() => preset.evaluate((s: HTMLSelectElement) => s.selectedOptions[0]?.textContent)).toBe("Default");

    await dialog.getByRole("button", { name: /^HTML/ }).click();
    await overlay().getByText("Exporting Guide").waitFor();
    expect(core.callsOf("plugin:dialog|save")).toEqual([
      { options: { title: "Export to HTML", defaultPath: "Q3_ Expenses.html", filters: [{ name: "HTML File", extensions: ["html"] }] } },
    ]);
    expect(core.callsOf("export_project_to_html")).toMatchObject([{ id: guide.id, targetPath: "/home/ann/Q3_ Expenses.html", exportLocale: "en", libraryId: "local" }]);
    // Escape does nothing while the export runs.
    await page.keyboard.press("Escape");
    expect(await overlay().getAttribute("data-state")).toBe("running");

    core.exports.answer("export_project_to_html");
    await overlay().getByText("Export Complete!").waitFor();
    await overlay().getByText("Your guide is ready for use").waitFor();
    await overlay().getByRole("button", { name: "Open Folder" }).click();
    await expect.poll(() => core.callsOf("open_folder")).toEqual([{ path: "/home/ann/Q3_ Expenses.html" }]);
    await overlay().getByRole("button", { name: "Close" }).click();
    await overlay().waitFor({ state: "detached" });
  });

  it.each([
    ["See [www.example.com](www.example.com) now", "See www.example.com now", "See www.example.com now.pdf"],
    ["Q3/Q4 Expenses", "Q3/Q4 Expenses", "Q3_Q4 Expenses.pdf"],
    ["Expenses/", "Expenses/", "Expenses_.pdf"],
  ])("shows %j as plain text and proposes a file name of it", async (stored, shown, proposed) => {
    guideWithSteps(stored);
    core.exports.dialogAnswers.push(null);
    await open();
    const row = main().locator("tbody tr").first();
    await expect.poll(() => row.locator("td:nth-child(2) span").first().innerText()).toBe(shown);
    await row.click();
    await main().getByRole("heading", { level: 1 }).waitFor();
    expect(await page.getByRole("banner").innerText()).toContain(shown);
    expect(await page.getByRole("banner").innerText()).not.toContain("](");
    await main().getByRole("button", { name: "Export", exact: true }).click();
    const dialog = page.getByRole("dialog", { name: "Export Guide" });
    await dialog.getByText(shown, { exact: true }).waitFor();
    await dialog.getByRole("button", { name: /^PDF/ }).click();
    await expect.poll(() => core.callsOf("plugin:dialog|save").map((call) => (call.options as { defaultPath: string }).defaultPath)).toEqual([proposed]);
  });

  it("shows the error toast and no overlay when the export fails", async () => {
    guideWithSteps();
    core.on("export_project_to_pdf", () => {
      throw "Failed to launch headless browser: not found";
    });
    core.exports.dialogAnswers.push("/home/ann/out.pdf");
    await openEditor();
    await main().getByRole("button", { name: "Export", exact: true }).click();
    await page.getByRole("dialog", { name: "Export Guide" }).getByRole("button", { name: /^PDF/ }).click();
    await toasts().filter({ hasText: "An error occurred during PDF export." }).waitFor();
    expect(await overlay().count()).toBe(0);
  });
});

describe("bulk export", () => {
  it("picks a folder and shows Exporting guides, then Export complete!", async () => {
    const a = guideWithSteps("Billing");
    const b = guideWithSteps("Payroll");
    core.exports.hold("bulk_export_projects");
    core.exports.dialogAnswers.push("/home/ann/exports");
    await open();
    await main().getByRole("button", { name: "Select Billing", exact: true }).click();
    await main().getByRole("button", { name: "Select Payroll", exact: true }).click();
    await main().getByRole("button", { name: /^Bulk export/ }).click();
    const dialog = page.getByRole("dialog", { name: "Bulk export" });
    await dialog.getByText(/^2 guide\(s\) — files use each guide’s title/).waitFor();
    await dialog.getByRole("button", { name: /^PDF/ }).click();
    await overlay().getByText("Exporting guides").waitFor();
    expect(core.callsOf("plugin:dialog|open")).toEqual([{ options: { title: "Select folder to export to", multiple: false, directory: true } }]);
    expect(core.callsOf("bulk_export_projects")).toMatchObject([{ req: { projectIds: [a.id, b.id], format: "pdf", outputDir: "/home/ann/exports" } }]);
    core.emit("bulk_export_progress", 0.5);
    core.exports.answer("bulk_export_projects");
    await overlay().getByText("Export complete!").waitFor();
    await overlay().getByText("Your export is ready in the selected folder").waitFor();
  });
});

describe("Settings → Export", () => {
  async function openExportTab(): Promise<void> {
    await open();
    await page.getByRole("complementary").getByRole("button", { name: "Settings" }).click();
    await main().getByRole("navigation").getByRole("button", { name: "Export Settings" }).click();
    await main().getByTestId("preset-card").first().waitFor();
  }
  const card = (name: string) => main().getByTestId("preset-card").filter({ has: page.getByText(name, { exact: true }) });
  const activeCards = () => main().getByTestId("preset-card").filter({ has: page.locator('[aria-pressed="true"]') }).getByTestId("preset-name").allInnerTexts();

  // Three cards in a row from 980 px, two from 560 px, one below.
  const settingsNames = { en: ["Settings", "Export Settings"], nl: ["Instellingen", "Exportinstellingen"] };
  it.each([
    ["en", 1280],
    ["nl", 1280],
    ["en", 1000],
    ["nl", 1000],
    ["nl", 600],
  ] as const)("shows every text of the cards whole in %s at %i px", async (language, width) => {
    core.settings.set("app_locale", language);
    await page.setViewportSize({ width, height: 900 });
    await open();
    const [settings, exportTab] = settingsNames[language];
    await page.getByRole("complementary").getByRole("button", { name: settings }).click();
    await main().getByRole("navigation").getByRole("button", { name: exportTab }).click();
    await main().getByTestId("preset-card").first().waitFor();
    expect(await cutTexts(main().getByTestId("preset-card").first())).toEqual([]);
  });

  it("creates New preset as the active one and deletes it after asking, making Default active again", async () => {
    await openExportTab();
    expect(await card("Default").getByRole("button", { name: /Edit preset|Delete preset/ }).count()).toBe(0);
    await main().getByRole("button", { name: "Create new preset" }).click();
    const editor = page.getByRole("dialog", { name: "New export preset" });
    await editor.getByRole("button", { name: "Save preset" }).click();
    await editor.waitFor({ state: "detached" });
    await card("New preset").getByText("Active").waitFor();
    expect(await activeCards()).toEqual(["New preset"]);

    await card("New preset").getByRole("button", { name: "Delete preset New preset" }).click();
    const confirm = page.getByRole("dialog", { name: "Delete export preset?" });
    await confirm.getByText('Remove "New preset"? You cannot undo this.').waitFor();
    await page.keyboard.press("Enter");
    await confirm.waitFor({ state: "detached" });
    await expect.poll(activeCards).toEqual(["Default"]);
    expect(core.exports.bundle).toMatchObject({ activePresetId: "standard", presets: [{ id: "standard" }] });
  });

  it.each([
    ["a PNG", "/home/ann/brand.png"],
    ["a PDF, drawn by the core", "/home/ann/brand.pdf"],
  ])("shows %s template picked through the dialog and clamps the dragged lines", async (_kind, source) => {
    const root = core.guides.storageRoot;
    // The template as the core stores it: the PDF's first page as a PNG.
    session.assets.files.set(`${root}/branding/export_preset_templates/template-1.png`, encodePng(210, 297, (_x, y) => (y < 40 ? [20, 60, 160] : [255, 255, 255])));
    core.exports.sourceFiles.add(source);
    core.exports.dialogAnswers.push(source);
    await openExportTab();
    await main().getByRole("button", { name: "Create new preset" }).click();
    const editor = page.getByRole("dialog", { name: "New export preset" });
    await editor.getByText("No template yet. Choose a PDF or image below under Custom Export Template.").waitFor();
    await editor.getByRole("button", { name: "Select Template" }).click();
    const image = editor.getByRole("img", { name: "Export template" });
    await expect.poll(() => image.evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth)).toBe(210);
    expect(core.callsOf("upload_pdf_template")).toEqual([{ sourcePath: source, skipCommitToSettings: true }]);
    await editor.getByRole("button", { name: "Change Template" }).waitFor();

    const pageBox = (await editor.getByTestId("template-page").boundingBox())!;
    const drag = async (testId: string, toFraction: number) => {
      const line = (await editor.getByTestId(testId).boundingBox())!;
      await page.mouse.move(line.x + line.width / 2, line.y + line.height / 2);
      await page.mouse.down();
      await page.mouse.move(line.x + line.width / 2, pageBox.y + pageBox.height * toFraction, { steps: 5 });
      await page.mouse.up();
    };
    await drag("header-line", 0.6);
    await editor.getByText("Header Height: 25.00%").waitFor();
    await drag("footer-line", 0.1);
    await editor.getByText("Footer Height: 15.00%").waitFor();
    await drag("header-line", 0.1);
    await editor.getByText(/^Header Height: (9\.\d\d|10\.\d\d)%$/).waitFor();
    await editor.getByRole("button", { name: "Save preset" }).click();
    await editor.waitFor({ state: "detached" });
    const saved = core.exports.bundle!.presets[1];
    expect(saved.pdfTemplatePath).toBe("branding/export_preset_templates/template-1.png");
    expect(saved.templateFooterHeight).toBe(15);
    expect(saved.templateHeaderHeight).toBeGreaterThan(9);
    expect(saved.templateHeaderHeight).toBeLessThan(11);
    const thumbnail = card("New preset").getByRole("img", { name: "Export template preview for New preset" });
    await expect.poll(() => thumbnail.evaluate((img: HTMLImageElement) => img.complete && img.naturalWidth)).toBe(210);
  });

  it("shows Preview unavailable. for a template at a web address and requests nothing from it", async () => {
    const remote = `${session.assets.origin}/remote/brand.png`;
    session.assets.files.set("remote/brand.png", encodePng(4, 4, () => [0, 0, 0]));
    core.exports.bundle = {
      presets: [core.exports.bundle!.presets[0], { ...core.exports.bundle!.presets[0], id: "6f1c2d3e-4b5a-4c6d-8e7f-901a2b3c4d5e", name: "Pack", pdfTemplatePath: remote }],
      activePresetId: "standard",
    };
    await openExportTab();
    await card("Pack").getByText("Preview unavailable.").waitFor();
    await card("Pack").getByRole("button", { name: "Edit preset Pack" }).click();
    await page.getByRole("dialog", { name: "Edit export preset" }).getByText("Preview unavailable.").waitFor();
    expect(session.assets.requests.filter((url) => url.includes("remote"))).toEqual([]);
  });
});
