import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import type { SimulatedCore } from "../bridge/testing/simulatedCore";
import { i18n } from "../i18n/i18n";
import type { Project } from "../records/project";
import { recordingStore } from "../recording/recordingStore";
import type { OpenGuide } from "../shared/mainViewStore";
import { renderInWindow } from "../testing/renderInWindow";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { GuideEditor } from "./GuideEditor";

interface Opened {
  core: SimulatedCore;
  guide: Project;
  onBack: ReturnType<typeof vi.fn>;
  onUpdateProject: ReturnType<typeof vi.fn>;
  onToggleRecording: ReturnType<typeof vi.fn>;
}

// A guide with steps of the given kinds ("click", "information", "step"...).
async function openGuide(kinds: string[] = [], fields: Partial<Project> = {}, orders?: number[]): Promise<Opened> {
  const core = startSimulatedCore();
  const guide = core.guides.addGuide({ title: "Expenses", ...fields });
  kinds.forEach((action_type, i) =>
    core.guides.addStep(guide.id, {
      action_type,
      instruction_raw: action_type === "information" ? "New information" : `Click on: "Button ${i + 1}"`,
      image_path: action_type === "information" ? "NONE" : `projects/${guide.id}/images/${i + 1}.png`,
      ...(orders ? { order_index: orders[i] } : {}),
    }),
  );
  const opened = { core, guide, onBack: vi.fn(), onUpdateProject: vi.fn(), onToggleRecording: vi.fn() };
  // The host hands every updated record back, as the main window does.
  function Host() {
    const [project, setProject] = useState<OpenGuide>(guide as OpenGuide);
    return (
      <GuideEditor
        project={project}
        onBack={opened.onBack}
        onUpdateProject={(record) => {
          opened.onUpdateProject(record);
          setProject(record);
        }}
        onToggleRecording={opened.onToggleRecording}
      />
    );
  }
  renderInWindow(<Host />);
  await settle();
  return opened;
}

const cards = () => screen.queryAllByRole("article");
const cardTexts = () => cards().map((card) => card.querySelector("h3")?.textContent);
const badges = () => cards().map((card) => within(card).getAllByTestId("step-badge")[0].textContent || "i");
const rowTexts = () => within(screen.getByRole("region", { name: /^(Steps|Stappen)$/ })).getAllByRole("listitem").map((row) => row.textContent);
const activeCard = () => cards().find((card) => card.hasAttribute("data-active"))?.querySelector("h3")?.textContent ?? null;
// The editor's open text field; the zoom fields of the screenshots are not one.
const textFields = () => screen.queryAllByRole("textbox").filter((field) => !field.closest('[data-testid="screenshot-frame"]'));
const queryTextField = () => {
  const fields = textFields();
  if (fields.length > 1) throw new Error(`${fields.length} text fields are open`);
  return fields[0] ?? null;
};
const textField = () => {
  const field = queryTextField();
  if (!field) throw new Error("No text field is open");
  return field;
};
const press = (key: string, init: KeyboardEventInit = {}) => fireEvent.keyDown(document.body, { key, ...init });
const toastTexts = () => (screen.queryByTestId("toast-viewport") ? within(screen.getByTestId("toast-viewport")).getAllByRole("status").map((toast) => toast.textContent) : []);
const insertButtons = () => screen.queryAllByRole("button", { name: "Insert Step" });

describe("GuideEditor header", () => {
  it("shows an empty guide with Start Capture and no Export or insert button", async () => {
    const { onToggleRecording } = await openGuide();
    expect(screen.getByText("No steps recorded yet.")).toBeInTheDocument();
    expect(screen.getByText('Click "Start Capture" to record your first steps.')).toBeInTheDocument();
    expect(insertButtons()).toEqual([]);
    expect(screen.queryByRole("button", { name: "Export" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Start Capture" }));
    expect(onToggleRecording).toHaveBeenCalledWith();
    act(() => recordingStore.getState().setRecording(true));
    expect(screen.getByRole("button", { name: "Stop Capture" })).toBeInTheDocument();
    act(() => recordingStore.getState().setRecording(false));
  });

  it("stores a retitled guide with its web address as a link and sends nothing for a blank or unchanged title", async () => {
    const { core, guide, onUpdateProject } = await openGuide();
    fireEvent.click(screen.getByRole("heading", { name: "Expenses" }));
    const field = textField();
    expect(field).toHaveFocus();
    expect([(field as HTMLInputElement).selectionStart, (field as HTMLInputElement).selectionEnd]).toEqual([0, 8]);
    fireEvent.change(field, { target: { value: "   " } });
    fireEvent.keyDown(field, { key: "Enter" });
    await settle();
    expect(screen.getByRole("heading", { name: "Expenses" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("heading", { name: "Expenses" }));
    fireEvent.change(textField(), { target: { value: " Expenses, see www.example.com " } });
    fireEvent.blur(textField());
    await settle();
    const title = "Expenses, see [www.example.com](www.example.com)";
    expect(core.callsOf("update_project")).toEqual([{ id: guide.id, title, description: null, libraryId: "local" }]);
    expect(onUpdateProject).toHaveBeenCalledWith(expect.objectContaining({ id: guide.id, title }));
  });

  it("gives the stored title back on Escape and keeps the field open after a failed save", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const { core } = await openGuide();
    fireEvent.click(screen.getByRole("heading", { name: "Expenses" }));
    fireEvent.change(textField(), { target: { value: "Payroll" } });
    press("Escape");
    expect(screen.getByRole("heading", { name: "Expenses" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("heading", { name: "Expenses" }));
    expect(textField()).toHaveValue("Expenses");
    core.guides.failOn("update_project", "Project is locked by another user.");
    fireEvent.change(textField(), { target: { value: "Payroll" } });
    fireEvent.keyDown(textField(), { key: "Enter" });
    await settle();
    expect(error).toHaveBeenCalledWith("Failed to update project title:", "Project is locked by another user.");
    expect(textField()).toHaveValue("Payroll");
    expect(toastTexts()).toEqual([]);
  });

  it("stores the description with its line breaks on Ctrl+Enter and a cleared one as null", async () => {
    const { core, guide, onUpdateProject } = await openGuide([], { description: "Old text" });
    fireEvent.click(screen.getByText("Old text"));
    const area = textField();
    expect(area).toHaveAttribute("placeholder", "Add a process description...");
    expect(screen.getByText("Ctrl+Enter to save")).toBeInTheDocument();
    fireEvent.change(area, { target: { value: "Line one\nLine two\n" } });
    fireEvent.keyDown(area, { key: "Enter" });
    expect(core.callsOf("update_project")).toEqual([]);
    press("Escape");
    expect(screen.getByText("Old text")).toBeInTheDocument();
    fireEvent.click(screen.getByText("Old text"));
    fireEvent.change(textField(), { target: { value: "Line one\nLine two\n" } });
    fireEvent.keyDown(textField(), { key: "Enter", ctrlKey: true });
    await settle();
    fireEvent.click(screen.getByText(/Line one/));
    fireEvent.change(textField(), { target: { value: "  " } });
    fireEvent.blur(textField());
    await settle();
    expect(core.callsOf("update_project")).toEqual([
      { id: guide.id, title: "Expenses", description: "Line one\nLine two", libraryId: "local" },
      { id: guide.id, title: "Expenses", description: null, libraryId: "local" },
    ]);
    expect(onUpdateProject).toHaveBeenLastCalledWith(expect.objectContaining({ description: null }));
    expect(screen.getByText("Click to add process description...")).toBeInTheDocument();
  });

  it.each([
    ["the title", () => screen.getByRole("heading", { name: "Expenses" }), 1_000],
    ["the description", () => screen.getByText("Click to add process description..."), 50_000],
    ["a step's instruction", () => screen.getByRole("heading", { name: 'Click on: "Button 1"' }), 50_000],
    ["a step's description", () => screen.getByText("Click to add description..."), 50_000],
  ])("lets %s hold no longer a text than the core stores", async (_field, opener, longest) => {
    await openGuide(["click"]);
    fireEvent.click(opener());
    expect(textField()).toHaveAttribute("maxLength", String(longest));
  });

  it("opens a link in the title without starting to edit it", async () => {
    const { core } = await openGuide([], { title: "Read [the manual](www.example.com)" });
    fireEvent.click(screen.getByRole("link", { name: "the manual" }));
    await settle();
    expect(queryTextField()).toBeNull();
    expect(core.callsOf("plugin:opener|open_url")).toEqual([{ url: "https://www.example.com" }]);
  });
});

describe("GuideEditor steps", () => {
  it("numbers ordinary steps and marks information steps in the cards and the list", async () => {
    await openGuide(["click", "information", "step", "information"]);
    expect(badges()).toEqual(["1", "i", "2", "i"]);
    expect(rowTexts()).toEqual(['1Click on: "Button 1"', "iNew information", '2Click on: "Button 3"', "iNew information"]);
    expect(screen.getByText("4 steps")).toBeInTheDocument();
    expect(cards()[1].querySelector("img")).toBeNull();
    expect(cards()[0].querySelector("img")?.getAttribute("src")).toMatch(/^asset:\/\/localhost\/.*1\.png$/);
  });

  it("reads recorded instructions in Dutch", async () => {
    await i18n.changeLanguage("nl");
    await openGuide(["click", "information"]);
    expect(cardTexts()).toEqual(['Klik op: "Button 1"', "Nieuwe informatie"]);
    expect(rowTexts()[0]).toBe('1Klik op: "Button 1"');
  });

  it("inserts New step after the last step and New information before the first, then makes it active", async () => {
    const { core, guide } = await openGuide(["click", "click"], {}, [3, 10005]);
    fireEvent.click(insertButtons()[2]);
    fireEvent.click(screen.getByRole("menuitem", { name: "Step" }));
    await waitFor(() => expect(activeCard()).toBe("New step"));
    expect(cardTexts()).toEqual(['Click on: "Button 1"', 'Click on: "Button 2"', "New step"]);
    fireEvent.click(insertButtons()[0]);
    fireEvent.click(screen.getByRole("menuitem", { name: "Information" }));
    await waitFor(() => expect(activeCard()).toBe("New information"));
    expect(core.callsOf("insert_empty_step")).toEqual([
      { projectId: guide.id, orderIndex: 10006, actionType: "step", libraryId: "local" },
      { projectId: guide.id, orderIndex: 3, actionType: "information", libraryId: "local" },
    ]);
    expect(cardTexts()).toEqual(["New information", 'Click on: "Button 1"', 'Click on: "Button 2"', "New step"]);
    expect(badges()).toEqual(["i", "1", "2", "3"]);
  });

  // How the step is reached; then the card the list moves under the pointer, and its heading.
  it.each([
    [
      "an inserted step",
      async () => {
        fireEvent.click(insertButtons()[1]);
        fireEvent.click(screen.getByRole("menuitem", { name: "Step" }));
        await waitFor(() => expect(activeCard()).toBe("New step"));
        expect(cardTexts()[1]).toBe("New step");
      },
      2,
      'Click on: "Button 2"',
    ],
    [
      "the step End goes to",
      async () => {
        press("End");
        expect(activeCard()).toBe('Click on: "Button 3"');
        await settle();
      },
      0,
      'Click on: "Button 1"',
    ],
  ])("keeps %s active while the list moves under a resting pointer", async (_how, reach, under, heading) => {
    await openGuide(["click", "click", "click"]);
    const at = { screenX: 400, screenY: 300 };
    fireEvent.pointerMove(window, at);
    await reach();
    const reached = activeCard();
    // The card now under the pointer is entered without the pointer moving,
    // and the browser's own move at the place it rests changes nothing either.
    fireEvent.mouseEnter(cards()[under], at);
    fireEvent.pointerMove(window, at);
    fireEvent.mouseEnter(cards()[under], at);
    expect(activeCard()).toBe(reached);
    // Once the pointer moves, the card it enters is the active one.
    fireEvent.pointerMove(window, { screenX: 410, screenY: 340 });
    fireEvent.mouseEnter(cards()[under], { screenX: 410, screenY: 340 });
    expect(activeCard()).toBe(heading);
  });

  it("inserts once when the menu is used again before the core answers", async () => {
    const { core } = await openGuide(["click"]);
    const release = core.holdNext("insert_empty_step");
    fireEvent.click(insertButtons()[0]);
    fireEvent.click(screen.getByRole("menuitem", { name: "Step" }));
    fireEvent.click(insertButtons()[0]);
    fireEvent.click(screen.getByRole("menuitem", { name: "Step" }));
    release();
    await waitFor(() => expect(activeCard()).toBe("New step"));
    expect(core.callsOf("insert_empty_step")).toHaveLength(1);
    expect(cardTexts()).toEqual(["New step", 'Click on: "Button 1"']);
    fireEvent.click(insertButtons()[0]);
    fireEvent.click(screen.getByRole("menuitem", { name: "Information" }));
    await waitFor(() => expect(activeCard()).toBe("New information"));
    expect(core.callsOf("insert_empty_step")).toHaveLength(2);
  });

  it("starts a recording from the insert menu at the place chosen", async () => {
    const { onToggleRecording, core } = await openGuide(["click", "click"]);
    fireEvent.click(insertButtons()[1]);
    fireEvent.click(screen.getByRole("menuitem", { name: "Recording" }));
    expect(onToggleRecording).toHaveBeenCalledWith(2);
    expect(core.callsOf("insert_empty_step")).toEqual([]);
    fireEvent.click(insertButtons()[1]);
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("names the core's error when a step cannot be inserted", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { core } = await openGuide(["click"]);
    core.guides.failOn("insert_empty_step", "Project is locked by another user.");
    fireEvent.click(insertButtons()[0]);
    fireEvent.click(screen.getByRole("menuitem", { name: "Step" }));
    await settle();
    expect(toastTexts()).toEqual(["Failed to insert step.\n\nProject is locked by another user."]);
    expect(cards()).toHaveLength(1);
  });

  it("edits an instruction from its stored text and shows the edited one from then on", async () => {
    const { core, guide } = await openGuide(["click"]);
    await i18n.changeLanguage("nl");
    fireEvent.click(screen.getByRole("heading", { name: 'Klik op: "Button 1"' }));
    expect(textField()).toHaveValue('Click on: "Button 1"');
    fireEvent.keyDown(textField(), { key: "Enter" });
    await settle();
    expect(core.callsOf("update_step_instruction")).toEqual([]);
    fireEvent.click(screen.getByRole("heading", { name: 'Klik op: "Button 1"' }));
    fireEvent.change(textField(), { target: { value: "Open the form" } });
    fireEvent.keyDown(textField(), { key: "Enter" });
    await settle();
    const [step] = core.guides.stepsOf(guide.id);
    expect(core.callsOf("update_step_instruction")).toEqual([{ id: step.id, projectId: guide.id, instruction: "Open the form", libraryId: "local" }]);
    expect(cardTexts()).toEqual(["Open the form"]);
    expect(step.instruction_raw).toBe('Click on: "Button 1"');
  });

  it("stores a step description cleared to blanks as null", async () => {
    const { core, guide } = await openGuide(["click"]);
    const [step] = core.guides.stepsOf(guide.id);
    fireEvent.click(screen.getByText("Click to add description..."));
    expect(textField()).toHaveAttribute("placeholder", "Add a detailed description for this step...");
    fireEvent.change(textField(), { target: { value: "Mail ann@example.nl" } });
    fireEvent.keyDown(textField(), { key: "Enter", metaKey: true });
    await settle();
    expect(screen.getByRole("link", { name: "ann@example.nl" })).toHaveAttribute("href", "mailto:ann@example.nl");
    fireEvent.click(screen.getByText("Mail"));
    fireEvent.change(textField(), { target: { value: "   " } });
    fireEvent.blur(textField());
    await settle();
    expect(core.callsOf("update_step_description")).toEqual([
      { id: step.id, projectId: guide.id, description: "Mail [ann@example.nl](ann@example.nl)", libraryId: "local" },
      { id: step.id, projectId: guide.id, description: null, libraryId: "local" },
    ]);
    expect(screen.getByText("Click to add description...")).toBeInTheDocument();
  });
});

describe("GuideEditor deletion", () => {
  it("deletes one step after confirmation and renumbers the rest", async () => {
    const { core, guide } = await openGuide(["click", "click", "click"]);
    const second = core.guides.stepsOf(guide.id)[1];
    fireEvent.click(within(cards()[1]).getByRole("button", { name: "Delete step" }));
    const dialog = screen.getByRole("dialog", { name: "Delete Step" });
    expect(dialog).toHaveTextContent("Are you sure you want to delete this step? This action cannot be undone.");
    fireEvent.click(within(dialog).getByRole("button", { name: "Cancel" }));
    expect(core.callsOf("delete_step")).toEqual([]);
    fireEvent.click(within(cards()[1]).getByRole("button", { name: "Delete step" }));
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    await settle();
    expect(core.callsOf("delete_step")).toEqual([{ id: second.id, projectId: guide.id, libraryId: "local" }]);
    expect(cardTexts()).toEqual(['Click on: "Button 1"', 'Click on: "Button 3"']);
    expect(badges()).toEqual(["1", "2"]);
  });

  it("deletes a selection one step after the other and empties the selection", async () => {
    const { core, guide } = await openGuide(["click", "click", "click", "click"]);
    const ids = core.guides.stepsOf(guide.id).map((s) => s.id);
    fireEvent.click(screen.getByRole("button", { name: 'Select step: Click on: "Button 2"' }));
    fireEvent.click(screen.getByRole("button", { name: 'Select step: Click on: "Button 4"' }), { shiftKey: true });
    expect(screen.getByText("3 Selected")).toBeInTheDocument();
    fireEvent.click(within(screen.getByRole("region", { name: /^(Steps|Stappen)$/ })).getByRole("button", { name: "Delete" }));
    const dialog = screen.getByRole("dialog", { name: "Delete Multiple Steps" });
    expect(dialog).toHaveTextContent("Are you sure you want to delete all 3 selected steps?");
    fireEvent.click(within(dialog).getByRole("button", { name: "Delete" }));
    await settle();
    expect(core.callsOf("delete_step").map((a) => a.id)).toEqual(ids.slice(1));
    expect(cardTexts()).toEqual(['Click on: "Button 1"']);
    expect(screen.getByText("1 step")).toBeInTheDocument();
  });

  it("reloads the steps after a failed bulk delete, so deleted ones do not linger", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { core } = await openGuide(["click", "click", "click"]);
    core.guides.failOn("delete_step", "database is locked", { after: 1 });
    for (const n of [1, 2, 3]) fireEvent.click(screen.getByRole("button", { name: `Select step: Click on: "Button ${n}"` }));
    press("Delete");
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Delete" }));
    await settle();
    expect(core.callsOf("delete_step")).toHaveLength(2);
    expect(toastTexts()).toEqual(["An error occurred during deletion."]);
    expect(cardTexts()).toEqual(['Click on: "Button 2"', 'Click on: "Button 3"']);
    expect(screen.getByText("2 Selected")).toBeInTheDocument();
  });
});

describe("GuideEditor keys", () => {
  it("moves the active step without wrapping and selects ranges with Shift", async () => {
    await openGuide(["click", "click", "click"]);
    press("ArrowUp");
    expect(activeCard()).toBe('Click on: "Button 3"');
    press("ArrowDown");
    expect(activeCard()).toBe('Click on: "Button 3"');
    press("Home");
    press("ArrowDown", { shiftKey: true });
    expect(screen.getByText("2 Selected")).toBeInTheDocument();
    press("ArrowDown", { shiftKey: true });
    expect(activeCard()).toBe('Click on: "Button 3"');
    expect(screen.getByText("3 Selected")).toBeInTheDocument();
    // From the active step to itself: the last step leaves the selection.
    press("End", { shiftKey: true });
    expect(screen.getByText("2 Selected")).toBeInTheDocument();
  });

  it("clears the selection with Escape, then leaves; Backspace leaves but not while typing", async () => {
    const { onBack } = await openGuide(["click", "click"]);
    fireEvent.click(screen.getByRole("button", { name: 'Select step: Click on: "Button 1"' }));
    press("Escape");
    expect(screen.queryByText("1 Selected")).toBeNull();
    expect(onBack).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("heading", { name: "Expenses" }));
    fireEvent.keyDown(textField(), { key: "Backspace" });
    expect(onBack).not.toHaveBeenCalled();
    press("Escape");
    expect(queryTextField()).toBeNull();
    press("Escape");
    expect(onBack).toHaveBeenCalledTimes(1);
    press("Backspace");
    expect(onBack).toHaveBeenCalledTimes(2);
  });

  it("asks to delete the active step with Delete, and no key acts while the confirmation is open", async () => {
    const { onBack } = await openGuide(["click", "click"]);
    press("ArrowDown");
    press("Delete");
    expect(screen.getByRole("dialog", { name: "Delete Step" })).toBeInTheDocument();
    press("Backspace");
    press("ArrowDown");
    expect(onBack).not.toHaveBeenCalled();
    expect(activeCard()).toBe('Click on: "Button 1"');
  });
});

describe("GuideEditor loading", () => {
  it("ignores captures during a recording and loads once when it ends", async () => {
    const { core, guide } = await openGuide(["click"]);
    act(() => recordingStore.getState().setRecording(true));
    core.guides.addStep(guide.id);
    act(() => core.emit("step_captured", null));
    await settle();
    expect(core.callsOf("get_steps")).toHaveLength(1);
    act(() => recordingStore.getState().setRecording(false));
    await settle();
    expect(core.callsOf("get_steps")).toHaveLength(2);
    expect(cards()).toHaveLength(2);
    act(() => core.emit("step_captured", null));
    await settle();
    expect(core.callsOf("get_steps")).toHaveLength(3);
  });

  it("keeps the empty guide on screen when the first load fails", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const core = startSimulatedCore();
    core.guides.failOn("get_steps", "Invalid identifier format.");
    const guide = core.guides.addGuide({ title: "Expenses" });
    core.guides.addStep(guide.id);
    renderInWindow(<GuideEditor project={guide as OpenGuide} onBack={vi.fn()} onUpdateProject={vi.fn()} onToggleRecording={vi.fn()} />);
    await settle();
    expect(error).toHaveBeenCalledWith("Failed to fetch timeline data:", "Invalid identifier format.");
    expect(screen.getByText("No steps recorded yet.")).toBeInTheDocument();
  });
});

