import { act, fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { CoreError, type SimulatedCore } from "../bridge/testing/simulatedCore";
import { GuideEditor } from "../editor/GuideEditor";
import { i18n } from "../i18n/i18n";
import type { Project } from "../records/project";
import type { OpenGuide } from "../shared/mainViewStore";
import { renderInWindow } from "../testing/renderInWindow";
import { settle, startSimulatedCore } from "../testing/simulatedCore";

const BRANDED = {
  id: "6f1c2d3e-4b5a-4c6d-8e7f-901a2b3c4d5e",
  name: "Acme",
  pdfTemplatePath: "branding/export_preset_templates/acme.png",
  templateHeaderHeight: 10,
  templateFooterHeight: 5,
  annotationColor: "#ff0000",
  titleAccentColor: "#00ff00",
  stepNumberColor: "#0000ff",
  stepNumberTextColor: "#ffffff",
};

interface Opened {
  core: SimulatedCore;
  guide: Project;
  stepIds: string[];
}

// A guide "Q3: Expenses <draft>" with a recorded step, an edited one and a
// step without any text.
async function openEditor(fields: Partial<Project> = {}): Promise<Opened> {
  const core = startSimulatedCore();
  const guide = core.guides.addGuide({ title: "Q3: Expenses <draft>", ...fields });
  const steps = [
    core.guides.addStep(guide.id, { instruction_raw: "Click here:" }),
    core.guides.addStep(guide.id, { instruction_raw: 'Click on: "Save"', instruction_edited: "Press Save" }),
    core.guides.addStep(guide.id, { instruction_raw: "", instruction_edited: "" }),
  ];
  renderInWindow(<GuideEditor project={guide as OpenGuide} onBack={vi.fn()} onUpdateProject={vi.fn()} onToggleRecording={vi.fn()} />);
  await settle();
  return { core, guide, stepIds: steps.map((s) => s.id) };
}

const dialog = () => screen.getByRole("dialog", { name: /Export Guide|Guide exporteren/ });
const overlay = () => screen.queryByTestId("export-progress");
const toastTexts = () => (screen.queryByTestId("toast-viewport") ? within(screen.getByTestId("toast-viewport")).queryAllByRole("status").map((t) => t.textContent) : []);

async function openDialog() {
  fireEvent.click(screen.getByRole("button", { name: /^(Export|Exporteren)$/ }));
  await settle();
}

async function choose(name: string) {
  fireEvent.click(within(dialog()).getByRole("button", { name: new RegExp(`^${name}`) }));
  await settle();
}

describe("export dialog of the guide editor", () => {
  it("lists the four formats in order under the guide's title, with the presets at the active one", async () => {
    const { core } = await openEditor();
    core.exports.bundle = { presets: [core.exports.bundle!.presets[0], BRANDED], activePresetId: BRANDED.id };
    await openDialog();
    expect(within(dialog()).getByRole("heading").textContent).toBe("Export Guide");
    expect(within(dialog()).getByText("Q3: Expenses <draft>")).toBeInTheDocument();
    const formats = within(dialog())
      .getAllByRole("button")
      .filter((b) => b.hasAttribute("data-format"))
      .map((b) => b.textContent);
    expect(formats).toEqual([
      "PDFWhite-labeled professional documentation.",
      "MarkdownStandard Markdown file with attached images.",
      "HTMLInteractive standalone guide with embedded images.",
      "Word (DOCX)Editable in Microsoft Word.",
    ]);
    const select = within(dialog()).getByRole("combobox", { name: "Export preset" });
    expect(select).toHaveValue(BRANDED.id);
    expect(within(select).getAllByRole("option").map((o) => o.textContent)).toEqual(["Default", "Acme"]);
    expect(within(dialog()).getByText("Branding for this export only. Does not change your active preset in Settings.")).toBeInTheDocument();
  });

  it.each([
    ["the Cancel button", () => fireEvent.click(within(dialog()).getByRole("button", { name: "Cancel" }))],
    ["the close button", () => fireEvent.click(within(dialog()).getByRole("button", { name: "Close" }))],
    ["the backdrop", () => fireEvent.click(screen.getByTestId("modal-backdrop"))],
    ["Escape", () => fireEvent.keyDown(within(dialog()).getByRole("button", { name: "Cancel" }), { key: "Escape" })],
  ])("closes without exporting on %s", async (_how, close) => {
    const { core } = await openEditor();
    await openDialog();
    close();
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(core.callsOf("plugin:dialog|save")).toEqual([]);
  });

  it.each([
    ["PDF", "pdf", "PDF", "pdf", "PDF Document", "export_project_to_pdf", true],
    ["Markdown", "markdown", "MARKDOWN", "md", "Markdown File", "export_project_to_markdown", false],
    ["HTML", "html", "HTML", "html", "HTML File", "export_project_to_html", true],
    ["Word", "docx", "DOCX", "docx", "Word Document", "export_project_to_docx", false],
  ])("%s proposes the title as a safe file name and sends the guide's texts", async (button, _format, upper, extension, filter, command, withLocale) => {
    const { core, guide, stepIds } = await openEditor();
    core.exports.dialogAnswers.push(`/home/ann/out.${extension}`);
    await openDialog();
    await choose(button);
    expect(screen.queryByRole("dialog", { name: "Export Guide" })).toBeNull();
    expect(core.callsOf("plugin:dialog|save")).toEqual([
      { options: { title: `Export to ${upper}`, defaultPath: `Q3_ Expenses _draft_.${extension}`, filters: [{ name: filter, extensions: [extension] }] } },
    ]);
    const request: Record<string, unknown> = {
      id: guide.id,
      targetPath: `/home/ann/out.${extension}`,
      instructionOverrides: { [stepIds[0]]: "Click here:", [stepIds[1]]: "Press Save" },
      brandingPreset: core.exports.bundle!.presets[0],
      libraryId: "local",
    };
    if (withLocale) request.exportLocale = "en";
    expect(core.callsOf(command)).toEqual([request]);
    expect(overlay()).toHaveAttribute("data-state", "complete");
  });

  it("sends the Dutch texts and language, and the preset chosen for this export only", async () => {
    await i18n.changeLanguage("nl");
    const { core, stepIds } = await openEditor();
    core.exports.bundle = { presets: [core.exports.bundle!.presets[0], BRANDED], activePresetId: "standard" };
    core.exports.dialogAnswers.push("/tmp/guide.html");
    await openDialog();
    fireEvent.change(within(dialog()).getByRole("combobox"), { target: { value: BRANDED.id } });
    await choose("HTML");
    expect(core.callsOf("export_project_to_html")[0]).toMatchObject({
      exportLocale: "nl",
      brandingPreset: BRANDED,
      instructionOverrides: { [stepIds[0]]: "Klik hier:", [stepIds[1]]: "Press Save" },
    });
    expect(core.exports.bundle.activePresetId).toBe("standard");
    fireEvent.click(screen.getByRole("button", { name: "Sluiten" }));
    await openDialog();
    expect(within(dialog()).getByRole("combobox")).toHaveValue("standard");
  });

  it("sends no preset when the presets have not arrived or cannot be loaded", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const { core } = await openEditor();
    core.exports.bundle = null;
    core.exports.dialogAnswers.push("/tmp/a.docx");
    await openDialog();
    expect(error).toHaveBeenCalledWith("Failed to load export presets:", "Export presets not initialized.");
    expect(within(dialog()).queryByRole("combobox")).toBeNull();
    await choose("Word");
    expect(core.callsOf("export_project_to_docx")[0].brandingPreset).toBeNull();
  });

  it("does nothing more when the save dialog is cancelled", async () => {
    const { core } = await openEditor();
    await openDialog();
    await choose("PDF");
    expect(core.callsOf("plugin:dialog|save")).toHaveLength(1);
    expect(core.callsOf("export_project_to_pdf")).toEqual([]);
    expect(overlay()).toBeNull();
    expect(toastTexts()).toEqual([]);
  });
});

describe("progress of a guide export", () => {
  it("holds the overlay below 1 until the command answers, then offers the file", async () => {
    const { core } = await openEditor();
    core.exports.hold("export_project_to_html");
    core.exports.dialogAnswers.push("/home/ann/guide.html");
    await openDialog();
    await choose("HTML");
    expect(overlay()).toHaveAttribute("data-state", "running");
    expect(within(overlay()!).getByText("0%")).toBeInTheDocument();
    expect(within(overlay()!).getByText("Exporting Guide")).toBeInTheDocument();
    expect(within(overlay()!).getByText("Optimizing Media...")).toBeInTheDocument();
    act(() => core.emit("export_progress", 0.456));
    expect(within(overlay()!).getByText("46%")).toBeInTheDocument();
    act(() => core.emit("export_progress", 1));
    expect(overlay()).toHaveAttribute("data-state", "finishing");
    expect(within(overlay()!).getByText("99%")).toBeInTheDocument();
    expect(within(overlay()!).getByText("Finalizing Document...")).toBeInTheDocument();
    // No way out while it runs.
    fireEvent.keyDown(within(overlay()!).getByText("99%"), { key: "Escape" });
    fireEvent.click(screen.getByTestId("modal-backdrop"));
    expect(overlay()).not.toBeNull();

    core.exports.answer("export_project_to_html");
    await settle();
    expect(core.listenerCount("export_progress")).toBe(0);
    expect(overlay()).toHaveAttribute("data-state", "complete");
    expect(within(overlay()!).getByText("Export Complete!")).toBeInTheDocument();
    expect(within(overlay()!).getByText("Your guide is ready for use")).toBeInTheDocument();
    expect(screen.getByTestId("export-progress-bar").style.width).toBe("100%");
    fireEvent.click(within(overlay()!).getByRole("button", { name: "Open Folder" }));
    fireEvent.click(within(overlay()!).getByRole("button", { name: "Open Folder" }));
    await settle();
    expect(core.callsOf("open_folder")).toEqual([{ path: "/home/ann/guide.html" }, { path: "/home/ann/guide.html" }]);
    expect(overlay()).not.toBeNull();
    fireEvent.keyDown(within(overlay()!).getByRole("button", { name: "Close" }), { key: "Escape" });
    expect(overlay()).toBeNull();
  });

  it.each([
    ["the export command", "/tmp/x.pdf", "Failed to print to PDF: target closed"],
    ["the save dialog", new Error("No file chooser is available"), "No file chooser is available"],
  ])("shows the error toast and no overlay when %s fails", async (_what, dialogAnswer, coreText) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const { core } = await openEditor();
    core.exports.dialogAnswers.push(dialogAnswer);
    core.on("export_project_to_pdf", () => {
      throw new CoreError(coreText);
    });
    await openDialog();
    await choose("PDF");
    expect(overlay()).toBeNull();
    expect(toastTexts()).toEqual(["An error occurred during PDF export."]);
    expect(error).toHaveBeenCalledWith("Failed to export pdf:", coreText);
    expect(core.listenerCount("export_progress")).toBe(0);
  });
});
