import { fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { SimulatedCore } from "../bridge/testing/simulatedCore";
import { standardPreset } from "../bridge/testing/simulatedExports";
import { i18n } from "../i18n/i18n";
import type { ExportPreset } from "../records/exportPreset";
import { SettingsScreen } from "../settings/SettingsScreen";
import { renderInWindow } from "../testing/renderInWindow";
import { settle, startSimulatedCore } from "../testing/simulatedCore";

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
const ROOT = "/home/ann/.local/share/com.tesmora.desktop/storage";

function preset(fields: Partial<ExportPreset>): ExportPreset {
  return {
    id: "0d9c8b7a-6f5e-4d3c-9b2a-1f0e9d8c7b6a",
    name: "Acme",
    pdfTemplatePath: "branding/export_preset_templates/acme.png",
    templateHeaderHeight: 10,
    templateFooterHeight: 5,
    annotationColor: "#123456",
    titleAccentColor: "#abcdef",
    stepNumberColor: "#222222",
    stepNumberTextColor: "#eeeeee",
    ...fields,
  };
}

async function showExportTab(arrange: (core: SimulatedCore) => void = () => {}): Promise<SimulatedCore> {
  const core = startSimulatedCore();
  arrange(core);
  localStorage.setItem("settings_active_tab", "export");
  renderInWindow(<SettingsScreen />);
  await settle();
  return core;
}

const cards = () => screen.queryAllByTestId("preset-card");
const cardNames = () => cards().map((card) => card.querySelector('[data-testid="preset-name"]')?.textContent);
const cardOf = (name: string) => cards().find((card) => card.querySelector('[data-testid="preset-name"]')?.textContent === name)!;
const activeName = () => cards().find((card) => card.querySelector('[aria-pressed="true"]'))?.querySelector('[data-testid="preset-name"]')?.textContent;
const editor = () => screen.queryByRole("dialog", { name: /export preset|exportpreset/i });
const savedBundles = (core: SimulatedCore) => core.callsOf("save_export_presets_bundle").map((args) => args.bundle as { presets: ExportPreset[]; activePresetId: string });

async function createPreset(name?: string) {
  fireEvent.click(screen.getByRole("button", { name: /^(Create new preset|Nieuwe preset maken)$/ }));
  await settle();
  if (name !== undefined) fireEvent.change(within(editor()!).getByRole("textbox", { name: /^(Preset name|Naam van de preset)$/ }), { target: { value: name } });
  fireEvent.click(within(editor()!).getByRole("button", { name: /^(Save preset|Preset opslaan)$/ }));
  await settle();
}

describe("export presets tab", () => {
  it("shows the built-in preset as Default, active, without edit or delete", async () => {
    await showExportTab();
    expect(screen.getByRole("heading", { level: 2, name: "Export Settings" })).toBeInTheDocument();
    expect(cardNames()).toEqual(["Default"]);
    expect(activeName()).toBe("Default");
    expect(within(cardOf("Default")).getByText("Active")).toBeInTheDocument();
    expect(within(cardOf("Default")).queryByRole("button", { name: /Edit preset|Delete preset/ })).toBeNull();
    expect(within(cardOf("Default")).getByRole("img", { name: "Export template preview for Default" })).toHaveAttribute(
      "src",
      `asset://localhost/${encodeURIComponent(`${ROOT}/branding/export_preset_templates/Tesmora.png`)}?t=0`,
    );
    expect(within(cardOf("Default")).getByText("#FFA500")).toBeInTheDocument();
  });

  it.each([
    ["en", undefined, "New preset"],
    ["en", "  Acme blue  ", "Acme blue"],
    ["nl", "", "Nieuwe preset"],
  ])("in %s, Save preset with the name %j adds %j and makes it active", async (language, typed, stored) => {
    await i18n.changeLanguage(language);
    const core = await showExportTab();
    await createPreset(typed);
    expect(editor()).toBeNull();
    const [bundle] = savedBundles(core);
    expect(bundle.presets.map((p) => p.name)).toEqual(["Default", stored]);
    const created = bundle.presets[1];
    expect(created).toEqual({
      id: expect.stringMatching(UUID),
      name: stored,
      pdfTemplatePath: "",
      templateHeaderHeight: 0,
      templateFooterHeight: 0,
      annotationColor: "#FFA500",
      titleAccentColor: "#39a1df",
      stepNumberColor: "#39a1df",
      stepNumberTextColor: "#ffffff",
    });
    expect(bundle.activePresetId).toBe(created.id);
    expect(activeName()).toBe(stored);
    expect(within(cardOf(stored)).getByText(language === "nl" ? "Geen sjabloon — de export gebruikt de standaardopmaak." : "No template — export uses the default layout.")).toBeInTheDocument();
  });

  it("keeps the editor open with what was typed when the presets are not loaded", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const core = await showExportTab((c) => (c.exports.bundle = null));
    expect(screen.getByText("Loading presets…")).toBeInTheDocument();
    await createPreset("Acme");
    expect(editor()).not.toBeNull();
    expect(within(editor()!).getByRole("textbox", { name: "Preset name" })).toHaveValue("Acme");
    expect(core.callsOf("save_export_presets_bundle")).toEqual([]);
    expect(error).toHaveBeenCalledWith("Failed to save export preset:", expect.any(Error));
    expect(screen.getByText("Loading presets…")).toBeInTheDocument();
  });

  it("keeps the editor open when the core refuses the save", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const core = await showExportTab();
    core.on("save_export_presets_bundle", () => {
      throw "database is locked";
    });
    await createPreset("Acme");
    expect(editor()).not.toBeNull();
    expect(error).toHaveBeenCalledWith("Failed to save export preset:", "database is locked");
    expect(cardNames()).toEqual(["Default"]);
  });

  it.each([
    ["the active preset", "acme", "standard"],
    ["an inactive preset", "standard", "standard"],
    ["an inactive preset", "beta", "beta"],
  ])("deleting Acme as %s (active: %s) asks first and leaves %s active", async (_case, activeBefore, activeAfter) => {
    const acme = preset({ id: "0d9c8b7a-6f5e-4d3c-9b2a-1f0e9d8c7b6a" });
    const beta = preset({ id: "1e2d3c4b-5a69-4788-9766-554433221100", name: "Beta" });
    const ids: Record<string, string> = { acme: acme.id, beta: beta.id, standard: "standard" };
    const core = await showExportTab((c) => (c.exports.bundle = { presets: [standardPreset(), acme, beta], activePresetId: ids[activeBefore] }));
    fireEvent.click(within(cardOf("Acme")).getByRole("button", { name: "Delete preset Acme" }));
    const confirm = screen.getByRole("dialog", { name: "Delete export preset?" });
    expect(within(confirm).getByText('Remove "Acme"? You cannot undo this.')).toBeInTheDocument();
    fireEvent.keyDown(confirm, { key: "Enter" });
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(savedBundles(core)).toEqual([{ presets: [standardPreset(), beta], activePresetId: ids[activeAfter] }]);
    expect(cardNames()).toEqual(["Default", "Beta"]);
    expect(within(cardOf("Default")).getByRole("img").getAttribute("src")).toMatch(/\?t=1$/);
  });

  it("keeps the preset when its deletion is cancelled or fails", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const core = await showExportTab((c) => (c.exports.bundle = { presets: [standardPreset(), preset({})], activePresetId: "standard" }));
    fireEvent.click(within(cardOf("Acme")).getByRole("button", { name: "Delete preset Acme" }));
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    core.on("save_export_presets_bundle", () => {
      throw "disk full";
    });
    fireEvent.click(within(cardOf("Acme")).getByRole("button", { name: "Delete preset Acme" }));
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Delete preset" }));
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(error).toHaveBeenCalledWith("Failed to delete preset:", "disk full");
    expect(cardNames()).toEqual(["Default", "Acme"]);
  });

  it("makes a pressed card active through the core and sends nothing for the active card", async () => {
    const core = await showExportTab((c) => (c.exports.bundle = { presets: [standardPreset(), preset({ templateHeaderHeight: 30, templateFooterHeight: 20 })], activePresetId: "standard" }));
    fireEvent.click(within(cardOf("Default")).getByRole("button", { name: "Use preset Default" }));
    await settle();
    expect(core.callsOf("select_export_preset")).toEqual([]);
    fireEvent.click(within(cardOf("Acme")).getByRole("button", { name: "Use preset Acme" }));
    await settle();
    expect(core.callsOf("select_export_preset")).toEqual([{ presetId: "0d9c8b7a-6f5e-4d3c-9b2a-1f0e9d8c7b6a" }]);
    expect(activeName()).toBe("Acme");
    // The answered bundle replaces the page's copy.
    expect(core.exports.bundle!.presets[1].templateHeaderHeight).toBe(24);
  });

  it("never loads a template from a web address and says the preview is unavailable", async () => {
    await showExportTab((c) => (c.exports.bundle = { presets: [standardPreset(), preset({ pdfTemplatePath: "https://cdn.example.com/brand.png" })], activePresetId: "standard" }));
    expect(within(cardOf("Acme")).getByText("Preview unavailable.")).toBeInTheDocument();
    expect(within(cardOf("Acme")).queryByRole("img")).toBeNull();
    fireEvent.click(within(cardOf("Acme")).getByRole("button", { name: "Edit preset Acme" }));
    await settle();
    expect(within(editor()!).getByText("Preview unavailable.")).toBeInTheDocument();
    expect(editor()!.querySelector("img")).toBeNull();
  });

  it("shows Preview unavailable. for a template that fails to load until the next save", async () => {
    await showExportTab();
    fireEvent.error(within(cardOf("Default")).getByRole("img"));
    expect(within(cardOf("Default")).getByText("Preview unavailable.")).toBeInTheDocument();
    await createPreset();
    expect(within(cardOf("Default")).getByRole("img").getAttribute("src")).toMatch(/\?t=1$/);
  });
});

describe("preset editor", () => {
  async function editAcme(fields: Partial<ExportPreset> = {}) {
    const core = await showExportTab((c) => (c.exports.bundle = { presets: [standardPreset(), preset(fields)], activePresetId: "standard" }));
    fireEvent.click(within(cardOf("Acme")).getByRole("button", { name: "Edit preset Acme" }));
    await settle();
    return core;
  }
  const save = async () => {
    fireEvent.click(within(editor()!).getByRole("button", { name: "Save preset" }));
    await settle();
  };

  it("shows stored bands beyond the rules clamped and saves them so, keeping the active preset", async () => {
    const core = await editAcme({ templateHeaderHeight: 30, templateFooterHeight: 20 });
    expect(within(editor()!).getByRole("heading", { name: "Edit export preset" })).toBeInTheDocument();
    expect(within(editor()!).getByText("Header Height: 25.00%")).toBeInTheDocument();
    expect(within(editor()!).getByText("Footer Height: 15.00%")).toBeInTheDocument();
    await save();
    const [bundle] = savedBundles(core);
    expect(bundle.activePresetId).toBe("standard");
    expect(bundle.presets[1]).toMatchObject({ templateHeaderHeight: 25, templateFooterHeight: 15, name: "Acme" });
  });

  it("removes the template with its bands, keeps the bands for a new one, and resets only the colours", async () => {
    const core = await editAcme({ templateHeaderHeight: 12, templateFooterHeight: 6, name: "Acme" });
    core.exports.sourceFiles.add("/home/ann/brand.pdf");
    fireEvent.click(within(editor()!).getByRole("button", { name: "Reset to Default" }));
    fireEvent.change(within(editor()!).getByRole("textbox", { name: "Annotation Color" }), { target: { value: "red" } });
    core.exports.dialogAnswers.push("/home/ann/brand.pdf");
    fireEvent.click(within(editor()!).getByRole("button", { name: "Change Template" }));
    await settle();
    expect(core.callsOf("plugin:dialog|open")).toEqual([
      { options: { filters: [{ name: "Template files", extensions: ["pdf", "png", "jpg", "jpeg", "svg"] }], multiple: false, directory: false } },
    ]);
    expect(core.callsOf("upload_pdf_template")).toEqual([{ sourcePath: "/home/ann/brand.pdf", skipCommitToSettings: true }]);
    expect(within(editor()!).getByText("Header Height: 12.00%")).toBeInTheDocument();
    await save();
    expect(savedBundles(core)[0].presets[1]).toEqual({
      ...preset({}),
      pdfTemplatePath: "branding/export_preset_templates/template-1.png",
      templateHeaderHeight: 12,
      templateFooterHeight: 6,
      annotationColor: "red",
      titleAccentColor: "#39a1df",
      stepNumberColor: "#39a1df",
      stepNumberTextColor: "#ffffff",
    });

    fireEvent.click(within(cardOf("Acme")).getByRole("button", { name: "Edit preset Acme" }));
    await settle();
    fireEvent.click(within(editor()!).getByRole("button", { name: "Remove Template" }));
    expect(within(editor()!).getByText("No template yet. Choose a PDF or image below under Custom Export Template.")).toBeInTheDocument();
    expect(within(editor()!).getByRole("button", { name: "Select Template" })).toBeInTheDocument();
    await save();
    expect(savedBundles(core)[1].presets[1]).toMatchObject({ pdfTemplatePath: "", templateHeaderHeight: 0, templateFooterHeight: 0 });
  });

  it("keeps the template when the upload fails and saves nothing on Escape", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const core = await editAcme();
    core.exports.dialogAnswers.push("/home/ann/missing.png");
    fireEvent.click(within(editor()!).getByRole("button", { name: "Change Template" }));
    await settle();
    expect(error).toHaveBeenCalledWith("Failed to upload export template:", "Source file does not exist");
    expect(within(editor()!).getByRole("img", { name: "Export template" }).getAttribute("src")).toContain(encodeURIComponent("acme.png"));
    fireEvent.keyDown(within(editor()!).getByRole("button", { name: "Save preset" }), { key: "Escape" });
    expect(editor()).toBeNull();
    expect(core.callsOf("save_export_presets_bundle")).toEqual([]);
  });
});
