import { act, fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import type { SimulatedCore } from "../bridge/testing/simulatedCore";
import { ConnectionLost, CoreError } from "../bridge/testing/coreErrors";
import { i18n } from "../i18n/i18n";
import type { Project } from "../records/project";
import { renderInWindow } from "../testing/renderInWindow";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { Dashboard } from "./Dashboard";

interface Library {
  core: SimulatedCore;
  byTitle: Record<string, Project>;
}

// "Billing" has two steps (one without any text), "Onboarding" none.
async function showLibrary(lockedTitle?: string): Promise<Library> {
  const core = startSimulatedCore();
  const future = new Date(Date.now() + 3_600_000).toISOString();
  const byTitle: Record<string, Project> = {};
  for (const title of ["Billing", "Onboarding", "Payroll"]) {
    const lock = title === lockedTitle ? { lock_machine_id: "machine-2", lock_display_name: "Bob", lock_expires_at: future } : {};
    byTitle[title] = core.guides.addGuide({ title, ...lock });
  }
  core.guides.addStep(byTitle.Billing.id, { instruction_raw: 'Click on: "Pay"' });
  core.guides.addStep(byTitle.Billing.id, { instruction_raw: "" });
  renderInWindow(<Dashboard onSelectProject={vi.fn()} />);
  await settle();
  return { core, byTitle };
}

const select = (title: string) => fireEvent.click(screen.getByRole("button", { name: new RegExp(`^(Select ${title}|${title} selecteren)$`) }));
const dialog = () => screen.getByRole("dialog", { name: /Bulk export|Bulkexport/ });
const overlay = () => screen.queryByTestId("export-progress");
const toastTexts = () => (screen.queryByTestId("toast-viewport") ? within(screen.getByTestId("toast-viewport")).queryAllByRole("status").map((t) => t.textContent) : []);

async function startBulkExport(format: string) {
  fireEvent.click(screen.getByRole("button", { name: /^(Bulk export|Bulkexport)/ }));
  await settle();
  fireEvent.click(within(dialog()).getByRole("button", { name: new RegExp(`^${format}`) }));
  await settle();
}

describe("bulk export from the dashboard", () => {
  it("exports the selection in selection order into the chosen folder, with every guide's texts", async () => {
    const { core, byTitle } = await showLibrary();
    select("Payroll");
    select("Billing");
    select("Onboarding");
    core.exports.dialogAnswers.push("/home/ann/exports");
    fireEvent.click(screen.getByRole("button", { name: /^Bulk export/ }));
    await settle();
    expect(within(dialog()).getByText("3 guide(s) — files use each guide’s title as the filename (sanitized). Existing files with the same name are overwritten.")).toBeInTheDocument();
    expect(within(dialog()).getByRole("combobox", { name: "Export preset" })).toHaveValue("standard");
    fireEvent.click(within(dialog()).getByRole("button", { name: /^Markdown/ }));
    await settle();
    expect(core.callsOf("plugin:dialog|open")).toEqual([{ options: { title: "Select folder to export to", multiple: false, directory: true } }]);
    const ids = [byTitle.Payroll.id, byTitle.Billing.id, byTitle.Onboarding.id];
    expect(core.callsOf("get_steps_for_project_ids")).toEqual([{ projectIds: ids }]);
    const [billingStep] = core.guides.stepsOf(byTitle.Billing.id);
    expect(core.callsOf("bulk_export_projects")).toEqual([
      {
        req: {
          projectIds: ids,
          format: "markdown",
          outputDir: "/home/ann/exports",
          instructionOverridesByProject: { [ids[0]]: {}, [ids[1]]: { [billingStep.id]: 'Click on: "Pay"' }, [ids[2]]: {} },
          exportLocale: "en",
          brandingPreset: core.exports.bundle!.presets[0],
        },
      },
    ]);
    expect(overlay()).toHaveAttribute("data-state", "complete");
    expect(within(overlay()!).getByText("Export complete!")).toBeInTheDocument();
    expect(within(overlay()!).getByText("Your export is ready in the selected folder")).toBeInTheDocument();
    fireEvent.click(within(overlay()!).getByRole("button", { name: "Open Folder" }));
    await settle();
    expect(core.callsOf("open_folder")).toEqual([{ path: "/home/ann/exports" }]);
    fireEvent.click(within(overlay()!).getByRole("button", { name: "Close" }));
    expect(overlay()).toBeNull();
    expect(screen.getAllByRole("row").filter((r) => r.getAttribute("aria-selected") === "true")).toHaveLength(3);
  });

  it("sends the Dutch language for every format", async () => {
    await i18n.changeLanguage("nl");
    const { core } = await showLibrary();
    select("Billing");
    core.exports.dialogAnswers.push("/tmp");
    await startBulkExport("Word");
    expect(core.callsOf("bulk_export_projects")[0].req).toMatchObject({ format: "docx", exportLocale: "nl" });
  });

  it("follows the progress below 1 and completes only once the command has answered", async () => {
    const { core } = await showLibrary();
    select("Billing");
    core.exports.hold("bulk_export_projects");
    core.exports.dialogAnswers.push("/tmp/out");
    await startBulkExport("HTML");
    expect(overlay()).toHaveAttribute("data-state", "running");
    expect(within(overlay()!).getByText("Exporting guides")).toBeInTheDocument();
    act(() => core.emit("bulk_export_progress", "not a number"));
    expect(within(overlay()!).getByText("0%")).toBeInTheDocument();
    act(() => core.emit("bulk_export_progress", 0.5));
    expect(within(overlay()!).getByText("50%")).toBeInTheDocument();
    act(() => core.emit("bulk_export_progress", 1));
    expect(overlay()).toHaveAttribute("data-state", "finishing");
    expect(within(overlay()!).getByText("Finalizing in selected folder…")).toBeInTheDocument();
    core.exports.answer("bulk_export_projects");
    await settle();
    expect(overlay()).toHaveAttribute("data-state", "complete");
    expect(core.listenerCount("bulk_export_progress")).toBe(0);
  });

  it("exports nothing while a selected guide is locked by a teammate, keeping the dialog open", async () => {
    const { core } = await showLibrary("Onboarding");
    select("Billing");
    select("Onboarding");
    await startBulkExport("PDF");
    expect(toastTexts()).toEqual(["Cannot perform bulk action: 1 selected guide(s) are locked by a teammate."]);
    expect(dialog()).toBeInTheDocument();
    expect(core.callsOf("plugin:dialog|open")).toEqual([]);
    expect(core.callsOf("bulk_export_projects")).toEqual([]);
  });

  it("shows nothing when the folder picker is cancelled", async () => {
    const { core } = await showLibrary();
    select("Billing");
    await startBulkExport("PDF");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(overlay()).toBeNull();
    expect(toastTexts()).toEqual([]);
    expect(core.callsOf("get_steps_for_project_ids")).toEqual([]);
  });

  it.each([
    ["the export", "bulk_export_projects", "The selected output path is not a folder, or it does not exist."],
    ["reading the steps", "get_steps_for_project_ids", "database is locked"],
    ["the connection to the core", "bulk_export_projects", null],
  ])("shows the core's text when %s fails and removes the overlay", async (_what, cmd, text) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const { core } = await showLibrary();
    select("Billing");
    core.on(cmd, () => {
      throw text === null ? new ConnectionLost() : new CoreError(text);
    });
    core.exports.dialogAnswers.push("/gone");
    // A lost call is retried after pauses: run through them.
    if (text === null) vi.useFakeTimers({ shouldAdvanceTime: true });
    await startBulkExport("PDF");
    if (text === null) {
      await act(() => vi.advanceTimersByTimeAsync(8 * 400));
      vi.useRealTimers();
      await settle();
    }
    expect(overlay()).toBeNull();
    // The shell's marker for a lost connection reads as the sentence for it.
    const shown = text ?? "Lost connection to the app backend (common when the dev server reconnects). Restart Tesmora or reload this window.";
    expect(toastTexts()).toEqual([`Export failed. ${shown}\n\nIf a guide is missing, try refreshing the list.`]);
    if (text !== null) expect(error).toHaveBeenCalledWith("Bulk export failed:", text);
    expect(core.listenerCount("bulk_export_progress")).toBe(0);
  });
});
