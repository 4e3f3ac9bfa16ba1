import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { SimulatedCore } from "../bridge/testing/simulatedCore";
import { renderInWindow } from "../testing/renderInWindow";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { announceLocalGuidesChanged } from "../ipc/localGuidesChanged";
import { i18n } from "../i18n/i18n";
import { Dashboard } from "./Dashboard";

// Guides added oldest first; the dashboard lists the newest first.
function libraryOf(titles: string[]): SimulatedCore {
  const core = startSimulatedCore();
  for (const title of titles) core.guides.addGuide({ title });
  return core;
}

async function showDashboard() {
  const onSelectProject = vi.fn();
  renderInWindow(<Dashboard onSelectProject={onSelectProject} />);
  await settle();
  return onSelectProject;
}

const bodyRows = () => screen.queryAllByRole("row").slice(1);
const rowTitles = () => bodyRows().map((row) => row.querySelector("td:nth-child(2) span")?.textContent);
const rowOf = (title: string) => bodyRows().find((row) => row.querySelector("td:nth-child(2) span")?.textContent === title)!;
const selectButton = (title: string) => screen.getByRole("button", { name: `Select ${title}` });
const selectedTitles = () => bodyRows().filter((row) => row.getAttribute("aria-selected") === "true").map((row) => row.querySelector("td:nth-child(2) span")?.textContent);
const focusedTitle = () => bodyRows().find((row) => row.hasAttribute("data-focused"))?.querySelector("td:nth-child(2) span")?.textContent ?? null;
const press = (key: string, init: KeyboardEventInit = {}) => fireEvent.keyDown(document.body, { key, ...init });
const toastTexts = () => screen.queryAllByRole("status").map((toast) => toast.textContent);

describe("Dashboard list", () => {
  it("shows the empty library", async () => {
    libraryOf([]);
    await showDashboard();
    expect(screen.getByRole("heading", { name: "My Guides" })).toBeInTheDocument();
    expect(screen.getByText("Select a guide to edit or create a new one.")).toBeInTheDocument();
    expect(screen.getByText('No guides yet. Click "New Guide" to start!')).toBeInTheDocument();
    expect(screen.queryByRole("table")).toBeNull();
  });

  it("gives up after four attempts 500 ms apart and loads again from Try again", async () => {
    vi.useFakeTimers();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const core = startSimulatedCore();
    let calls = 0;
    core.on("get_projects", () => {
      calls++;
      throw "database is locked";
    });
    renderInWindow(<Dashboard onSelectProject={vi.fn()} />);
    expect(screen.getByRole("status", { name: "Loading guides" })).toHaveAttribute("aria-busy", "true");
    for (let i = 0; i < 3; i++) await act(() => vi.advanceTimersByTimeAsync(500));
    expect(calls).toBe(4);
    expect(screen.getByRole("alert")).toHaveTextContent(
      "Could not load your guides after several attempts. Check that the Tesmora engine is running, then try again.",
    );
    expect(error).toHaveBeenCalledTimes(4);
    expect(error).toHaveBeenCalledWith("Failed to fetch projects:", "database is locked");
    core.on("get_projects", () => [core.guides.addGuide({ title: "Back again" })]);
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(rowTitles()).toEqual(["Back again"]);
  });

  it("names a guide whose row cannot be read apart from the list, which still shows, and deletes it", async () => {
    const core = libraryOf(["Payroll"]);
    const id = core.guides.addUnreadableGuide('error occurred while decoding column "author_name": invalid UTF-8 text');
    await showDashboard();
    expect(rowTitles()).toEqual(["Payroll"]);
    const notice = screen.getByRole("alert");
    expect(notice).toHaveTextContent("1 guide could not be read and is left out of the list.");
    expect(notice).toHaveTextContent(id);
    expect(notice).toHaveTextContent('error occurred while decoding column "author_name": invalid UTF-8 text');
    await userEvent.click(screen.getByRole("button", { name: `Delete the unreadable guide ${id}` }));
    const dialog = screen.getByRole("dialog");
    expect(dialog).toHaveTextContent(`The guide ${id} and its screenshots will be permanently removed.`);
    await userEvent.click(within(dialog).getByRole("button", { name: "Delete" }));
    await settle();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(rowTitles()).toEqual(["Payroll"]);
  });

  it("lists again when a guide of My Guides was made elsewhere in the page", async () => {
    const core = libraryOf(["Payroll"]);
    await showDashboard();
    expect(rowTitles()).toEqual(["Payroll"]);
    core.guides.addGuide({ title: "Payroll (my edits)" });
    act(() => announceLocalGuidesChanged());
    await settle();
    expect(rowTitles()).toEqual(["Payroll (my edits)", "Payroll"]);
  });

  it("draws a row's texts, steps and author", async () => {
    const core = startSimulatedCore();
    const guide = core.guides.addGuide({ title: "Expenses", description: "Filing a claim", author_name: "Bram", author_machine_id: "machine-2", last_author: "Cor", last_machine_id: "machine-3" });
    core.guides.addStep(guide.id);
    core.guides.addGuide({ title: "Payroll", step_count: 0 });
    await showDashboard();
    const expenses = within(rowOf("Expenses"));
    expect(expenses.getByText("Filing a claim")).toBeInTheDocument();
    expect(expenses.getByText("1 step")).toBeInTheDocument();
    expect(expenses.getAllByText("Bram")).toHaveLength(2);
    expect(expenses.getByText("Last edited by Cor")).toBeInTheDocument();
    const payroll = within(rowOf("Payroll"));
    expect(payroll.getByText("No description provided.")).toBeInTheDocument();
    expect(payroll.getByText("0 steps")).toBeInTheDocument();
    expect(payroll.queryByText(/Last edited by/)).toBeNull();
    expect(payroll.getByText("—")).toBeInTheDocument();
  });

  it.each([
    ["en", "3/2/25, 2:05 PM"],
    ["nl", "02-03-2025, 14:05"],
  ])("writes the time a guide was updated in the page's language %s as %s", async (language, shown) => {
    await i18n.changeLanguage(language);
    const core = startSimulatedCore();
    core.guides.addGuide({ title: "Expenses", updated_at: new Date(2025, 2, 2, 14, 5).toISOString() });
    await showDashboard();
    expect(rowOf("Expenses").querySelector("td.tabular-nums")).toHaveTextContent(shown);
  });

  it("leaves out synced guides another machine authored", async () => {
    const core = startSimulatedCore();
    core.guides.addGuide({ title: "Mine" });
    core.guides.addGuide({ title: "Synced here", is_synced: true });
    core.guides.addGuide({ title: "Synced elsewhere", is_synced: true, author_machine_id: "machine-2" });
    await showDashboard();
    expect(rowTitles()).toEqual(["Synced here", "Mine"]);
  });

  it("searches titles and descriptions as typed and clears an empty search", async () => {
    const core = libraryOf(["Expense claims", "Payroll run"]);
    core.guides.addGuide({ title: "Leave", description: "Request holiday leave" });
    await showDashboard();
    const search = screen.getByRole("searchbox", { name: "Search guides..." });
    for (const [query, expected] of [
      ["CLAIM", ["Expense claims"]],
      ["holiday", ["Leave"]],
      ["   ", ["Leave", "Payroll run", "Expense claims"]],
      [" run", ["Payroll run"]],
    ] as const) {
      fireEvent.change(search, { target: { value: query } });
      expect(rowTitles()).toEqual(expected);
    }
    fireEvent.change(search, { target: { value: "invoice" } });
    expect(screen.getByText('No guides match your search "invoice".')).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Clear search" }));
    expect(search).toHaveValue("");
    expect(rowTitles()).toHaveLength(3);
  });

  it("sorts a column descending first, then alternates, with the arrow of the direction", async () => {
    libraryOf(["beta", "Alpha", "gamma"]);
    await showDashboard();
    const header = () => screen.getByRole("columnheader", { name: /Guide Name/ });
    expect(header()).toHaveAttribute("aria-sort", "none");
    expect(rowTitles()).toEqual(["gamma", "Alpha", "beta"]);
    fireEvent.click(screen.getByRole("button", { name: /Guide Name/ }));
    expect([header().getAttribute("aria-sort"), rowTitles()]).toEqual(["descending", ["gamma", "beta", "Alpha"]]);
    expect(header().querySelector("[data-sort]")).toHaveAttribute("data-sort", "desc");
    fireEvent.click(screen.getByRole("button", { name: /Guide Name/ }));
    expect([header().getAttribute("aria-sort"), rowTitles()]).toEqual(["ascending", ["Alpha", "beta", "gamma"]]);
    fireEvent.click(screen.getByRole("button", { name: /Guide Name/ }));
    expect(header()).toHaveAttribute("aria-sort", "descending");
  });

  it("opens a guide by a click on its row, but not by a click on its select button", async () => {
    libraryOf(["Expenses"]);
    const onSelectProject = await showDashboard();
    fireEvent.click(selectButton("Expenses"));
    expect(onSelectProject).not.toHaveBeenCalled();
    fireEvent.click(rowOf("Expenses"));
    expect(onSelectProject).toHaveBeenCalledWith(expect.objectContaining({ title: "Expenses" }));
  });

  it("refuses a guide a teammate holds, with its holder's name", async () => {
    const core = startSimulatedCore();
    core.guides.addGuide({ title: "Held", lock_machine_id: "machine-2", lock_display_name: "Bram", lock_expires_at: "2999-01-01T00:00:00Z" });
    const onSelectProject = await showDashboard();
    const row = within(rowOf("Held"));
    expect(row.getByTitle("Locked by Bram")).toHaveTextContent("Bram");
    expect(row.getByRole("button", { name: "Edit guide details" })).toBeDisabled();
    expect(row.getByRole("button", { name: "Delete guide" })).toHaveAttribute("title", "Locked by a teammate");
    fireEvent.click(rowOf("Held"));
    expect(onSelectProject).not.toHaveBeenCalled();
    expect(toastTexts()).toEqual(["Locked by Bram"]);
  });
});

describe("Dashboard selection", () => {
  it("toggles rows, selects Shift ranges from the anchor and deselects them again", async () => {
    libraryOf(["e", "d", "c", "b", "a"]);
    await showDashboard();
    fireEvent.click(selectButton("b"));
    fireEvent.click(selectButton("d"), { shiftKey: true });
    expect(selectedTitles()).toEqual(["b", "c", "d"]);
    expect(screen.getByRole("toolbar", { name: "3 Selected" })).toBeInTheDocument();
    fireEvent.click(selectButton("b"), { shiftKey: true });
    expect(selectedTitles()).toEqual([]);
    fireEvent.click(selectButton("a"));
    fireEvent.click(selectButton("a"));
    expect(selectedTitles()).toEqual([]);
    expect(screen.queryByRole("toolbar")).toBeNull();
  });

  it("selects every visible row from the header and keeps hidden selected rows counted", async () => {
    libraryOf(["Payroll", "Expenses", "Expense report"]);
    await showDashboard();
    fireEvent.click(selectButton("Payroll"));
    fireEvent.change(screen.getByRole("searchbox"), { target: { value: "expense" } });
    const all = screen.getByRole("button", { name: "Select all visible guides" });
    fireEvent.click(all);
    expect(all).toHaveAttribute("aria-pressed", "true");
    expect(screen.getByRole("toolbar", { name: "3 Selected" })).toBeInTheDocument();
    fireEvent.click(all);
    expect(screen.getByRole("toolbar", { name: "1 Selected" })).toBeInTheDocument();
    fireEvent.change(screen.getByRole("searchbox"), { target: { value: "nothing" } });
    expect(screen.queryByRole("button", { name: "Select all visible guides" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Clear search" }));
    fireEvent.click(screen.getByRole("button", { name: "Deselect all guides" }));
    expect(selectedTitles()).toEqual([]);
  });

  it("moves the keyboard cursor without wrapping and selects ranges with Shift", async () => {
    libraryOf(["d", "c", "b", "a"]);
    const onSelectProject = await showDashboard();
    press("ArrowUp");
    expect(focusedTitle()).toBe("d");
    press("ArrowDown");
    expect(focusedTitle()).toBe("d");
    press("Home");
    press("ArrowUp");
    expect(focusedTitle()).toBe("a");
    press("ArrowDown", { shiftKey: true });
    expect([focusedTitle(), selectedTitles()]).toEqual(["b", ["a", "b"]]);
    press("End", { shiftKey: true });
    expect([focusedTitle(), selectedTitles()]).toEqual(["d", ["a", "b", "c", "d"]]);
    press("Escape");
    expect([focusedTitle(), selectedTitles()]).toEqual([null, []]);
    press("ArrowDown");
    press("Enter");
    expect(onSelectProject).toHaveBeenCalledWith(expect.objectContaining({ title: "a" }));
  });

  it("ignores keys while typing in the search box and while a dialog is open", async () => {
    libraryOf(["b", "a"]);
    await showDashboard();
    fireEvent.click(selectButton("a"));
    const search = screen.getByRole("searchbox");
    search.focus();
    fireEvent.keyDown(search, { key: "Backspace" });
    fireEvent.keyDown(search, { key: "ArrowDown" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(focusedTitle()).toBe("a");
    search.blur();
    press("Delete");
    const dialog = await screen.findByRole("dialog");
    press("ArrowDown");
    expect(focusedTitle()).toBe("a");
    expect(dialog).toHaveTextContent("You are about to delete 1 guide.");
  });
});

describe("Dashboard dialogs", () => {
  it("creates a guide from Create New Guide, warning about a blank title first", async () => {
    const core = libraryOf(["Older"]);
    const onSelectProject = await showDashboard();
    const user = userEvent.setup();
    await user.click(screen.getByRole("button", { name: "New Guide" }));
    const dialog = within(screen.getByRole("dialog", { name: "Create New Guide" }));
    const title = dialog.getByRole("textbox", { name: "Title" });
    expect(title).toHaveAttribute("placeholder", "e.g., Onboarding New Users");
    await waitFor(() => expect(title).toHaveFocus());
    expect(dialog.getByRole("textbox", { name: "Description (Optional)" })).toHaveAttribute("placeholder", "Short summary of the process...");
    // No longer than the core stores.
    expect(title).toHaveAttribute("maxLength", "1000");
    expect(dialog.getByRole("textbox", { name: "Description (Optional)" })).toHaveAttribute("maxLength", "50000");
    fireEvent.change(title, { target: { value: "   " } });
    await user.type(title, "{Enter}");
    expect(toastTexts()).toEqual(["Title is required"]);
    expect(core.callsOf("create_project")).toEqual([]);
    fireEvent.change(title, { target: { value: " Order at www.shop.nl " } });
    await user.type(title, "{Enter}");
    await settle();
    expect(core.callsOf("create_project")).toEqual([{ title: "Order at [www.shop.nl](www.shop.nl)", description: null, libraryId: "local" }]);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(onSelectProject).toHaveBeenCalledWith(expect.objectContaining({ title: "Order at [www.shop.nl](www.shop.nl)" }));
    // Stored with the link, shown as plain text.
    expect(rowTitles()).toEqual(["Order at www.shop.nl", "Older"]);
  });

  it("keeps the dialog and its fields when the core refuses the new guide", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const core = libraryOf([]);
    core.guides.failOn("create_project", "Library pool not found for ID: local");
    const onSelectProject = await showDashboard();
    fireEvent.click(screen.getByRole("button", { name: "New Guide" }));
    fireEvent.change(screen.getByRole("textbox", { name: "Title" }), { target: { value: "Payroll" } });
    fireEvent.change(screen.getByRole("textbox", { name: "Description (Optional)" }), { target: { value: "Monthly run" } });
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    await settle();
    expect(error).toHaveBeenCalledWith("Failed to create project:", "Library pool not found for ID: local");
    expect(screen.getByRole("textbox", { name: "Title" })).toHaveValue("Payroll");
    expect(toastTexts()).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    await settle();
    expect(core.callsOf("create_project")[1]).toEqual({ title: "Payroll", description: "Monthly run", libraryId: "local" });
    expect(onSelectProject).toHaveBeenCalledTimes(1);
  });

  it("edits a guide's details in place", async () => {
    const core = libraryOf(["Payroll", "Expenses"]);
    await showDashboard();
    fireEvent.click(within(rowOf("Payroll")).getByRole("button", { name: "Edit guide details" }));
    const dialog = within(screen.getByRole("dialog", { name: "Edit Guide" }));
    expect(dialog.getByRole("textbox", { name: "Title" })).toHaveValue("Payroll");
    fireEvent.change(dialog.getByRole("textbox", { name: "Title" }), { target: { value: "Payroll run" } });
    fireEvent.change(dialog.getByRole("textbox", { name: "Description (Optional)" }), { target: { value: " See tesmora.com/docs " } });
    fireEvent.click(dialog.getByRole("button", { name: "Save changes" }));
    await settle();
    const [id] = core.guides.guides().filter((g) => g.title === "Payroll run").map((g) => g.id);
    expect(core.callsOf("update_project")).toEqual([{ id, title: "Payroll run", description: "See [tesmora.com/docs](tesmora.com/docs)", libraryId: "local" }]);
    expect(rowTitles()).toEqual(["Expenses", "Payroll run"]);
  });

  it("asks before deleting one guide: Keep Guide keeps it, Delete Guide deletes it", async () => {
    const core = libraryOf(["Payroll", "Expenses"]);
    await showDashboard();
    fireEvent.click(within(rowOf("Payroll")).getByRole("button", { name: "Delete guide" }));
    const dialog = screen.getByRole("dialog");
    expect(dialog).toHaveTextContent('Are you sure you want to delete "Payroll"?');
    expect(dialog).toHaveTextContent("This action cannot be undone and all captured steps will be permanently removed.");
    fireEvent.click(within(dialog).getByRole("button", { name: "Keep Guide" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    fireEvent.click(within(rowOf("Payroll")).getByRole("button", { name: "Delete guide" }));
    fireEvent.click(screen.getByRole("button", { name: "Delete Guide" }));
    await settle();
    expect(rowTitles()).toEqual(["Expenses"]);
    expect(core.guides.guides().map((g) => g.title)).toEqual(["Expenses"]);
  });

  it("deletes the selection one guide after the other, in the order selected", async () => {
    const core = libraryOf(["c", "b", "a"]);
    await showDashboard();
    const ids = Object.fromEntries(core.guides.guides().map((g) => [g.title, g.id]));
    fireEvent.click(selectButton("c"));
    fireEvent.click(selectButton("a"));
    fireEvent.click(screen.getByRole("button", { name: /Delete selected/ }));
    const dialog = screen.getByRole("dialog", { name: "Delete selected guides?" });
    expect(dialog).toHaveTextContent("You are about to delete 2 guides.");
    fireEvent.click(within(dialog).getByRole("button", { name: "Delete" }));
    await settle();
    expect(core.callsOf("delete_project")).toEqual([
      { id: ids.c, libraryId: "local" },
      { id: ids.a, libraryId: "local" },
    ]);
    expect(rowTitles()).toEqual(["b"]);
    expect(screen.queryByRole("toolbar")).toBeNull();
  });

  it("reloads the list and names the error when a bulk delete fails part-way", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const core = libraryOf(["c", "b", "a"]);
    core.guides.failOn("delete_project", "database is locked", { after: 1 });
    await showDashboard();
    for (const title of ["a", "b", "c"]) fireEvent.click(selectButton(title));
    press("Delete");
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Delete" }));
    await settle();
    expect(core.callsOf("delete_project")).toHaveLength(2);
    expect(rowTitles()).toEqual(["b", "c"]);
    expect(selectedTitles()).toEqual([]);
    expect(toastTexts()).toEqual(["Could not delete all guides. database is locked\n\nThe list was refreshed."]);
  });
});
