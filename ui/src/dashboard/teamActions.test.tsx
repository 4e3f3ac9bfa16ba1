import { act, fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { renderInWindow } from "../testing/renderInWindow";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { Dashboard } from "./Dashboard";

async function show(_core: ReturnType<typeof startSimulatedCore>, tab: "my" | "collaborative" = "my") {
  localStorage.setItem("dashboard_active_tab", tab);
  const onSelectProject = vi.fn();
  renderInWindow(<Dashboard onSelectProject={onSelectProject} />);
  await settle();
  await settle();
  return onSelectProject;
}

const bodyRows = () => screen.queryAllByRole("row").slice(1);
const rowOf = (title: string) => bodyRows().find((row) => row.querySelector("td:nth-child(2)")?.textContent?.includes(title))!;
const toastTexts = () => screen.queryAllByRole("status").map((toast) => toast.textContent);

function teamWith() {
  const core = startSimulatedCore();
  const finance = core.team.addLibrary("Finance", "/srv/team/finance");
  const sales = core.team.addLibrary("Sales", "/srv/team/sales");
  return { core, finance, sales };
}

describe("Dashboard: Shared Guides tab", () => {
  it("lists every library's guides, blocks opening one that is not ready, and opens a ready one", async () => {
    const { core, finance, sales } = teamWith();
    const ready = core.team.addShared(finance.id, { title: "Expenses" });
    const syncing = core.team.addShared(sales.id, { title: "Quotes", collaboration_version: 3 });
    core.team.unavailable.set(syncing.id, "content_not_synced");
    // Edits made here whose release waits for the team folder.
    core.team.unpublished.add(syncing.id);
    const onSelect = await show(core, "collaborative");
    expect(screen.getByRole("heading", { level: 1, name: "Shared Guides" })).toBeInTheDocument();
    expect(screen.getByRole("tab", { name: "Shared Guides" })).toHaveAttribute("aria-selected", "true");
    expect(screen.getByRole("note")).toHaveTextContent("Shared guides use your synced team folder.");
    expect(rowOf("Expenses")).toHaveTextContent("Finance");
    const blocked = rowOf("Quotes");
    expect(blocked).toHaveAttribute("aria-disabled", "true");
    expect(blocked).toHaveAttribute("title", "Still downloading");
    expect(within(blocked).getByText("Not yet published")).toHaveAttribute(
      "title",
      "Your edits are kept on this computer and published as soon as the team folder can be reached.",
    );
    expect(within(rowOf("Expenses")).queryByText("Not yet published")).toBeNull();
    expect(within(blocked).getByRole("button", { name: "Move to Local" })).toBeDisabled();
    fireEvent.click(blocked);
    expect(toastTexts()).toContain("This shared guide is not available to edit until the team folder finishes syncing.");
    expect(onSelect).not.toHaveBeenCalled();
    fireEvent.click(rowOf("Expenses"));
    expect(onSelect).toHaveBeenCalledWith(expect.objectContaining({ id: ready.id, libraryId: finance.id, libraryName: "Finance" }));
  });

  it("moves a shared guide to My Guides, and deletes one from its library only after the question", async () => {
    const { core, finance } = teamWith();
    core.team.addShared(finance.id, { title: "Expenses" });
    core.team.addShared(finance.id, { title: "Payroll" });
    await show(core, "collaborative");
    fireEvent.click(within(rowOf("Expenses")).getByRole("button", { name: "Move to Local" }));
    await settle();
    expect(toastTexts()).toContain("Guide moved to local storage");
    expect(core.guides.guides().map((g) => g.title)).toEqual(["Expenses"]);

    fireEvent.click(within(rowOf("Payroll")).getByRole("button", { name: "Delete from Library" }));
    const question = screen.getByRole("dialog", { name: "Delete from Shared Library?" });
    expect(question).toHaveTextContent('permanently delete "Payroll" from the shared library "Finance"');
    // A shared guide has no local copy: the question does not promise one.
    expect(question).toHaveTextContent("No copy stays on your machine; to keep one, move the guide to My Guides instead.");
    fireEvent.click(within(question).getByRole("button", { name: "Delete" }));
    await settle();
    await settle();
    expect(core.team.guidesOf.get(finance.id)!.map((g) => g.title)).toEqual([]);
    expect(toastTexts()).toContain("Guide removed from shared library");
  });
});

describe("Dashboard: publishing", () => {
  const openMenu = (title: string) => {
    fireEvent.mouseEnter(within(rowOf(title)).getByRole("button", { name: "Publish to Team" }));
    return screen.getByRole("menu", { name: "Teams" });
  };

  it("publishes one guide from its row's menu, and asks before creating a missing team folder", async () => {
    const core = startSimulatedCore();
    const missing = core.team.addLibrary("Archive", "/missing/archive");
    core.team.addLibrary("Finance", "/srv/team/finance");
    core.guides.addGuide({ title: "Expenses" });
    core.guides.addGuide({ title: "Payroll" });
    await show(core);
    const menu = openMenu("Expenses");
    expect(within(menu).getAllByRole("menuitem").map((item) => item.textContent)).toEqual(["Archive", "Finance"]);
    fireEvent.click(within(menu).getByRole("menuitem", { name: "Finance" }));
    await settle();
    await settle();
    expect(toastTexts()).toContain("Guide moved to shared library");
    expect(core.callsOf("move_to_library")).toEqual([expect.objectContaining({ projectId: expect.any(String), createMissingFolder: false })]);

    fireEvent.click(within(openMenu("Payroll")).getByRole("menuitem", { name: "Archive" }));
    await settle();
    const question = screen.getByRole("dialog", { name: "Team folder not found (Archive)" });
    expect(question).toHaveTextContent("/missing/archive");
    fireEvent.click(within(question).getByRole("button", { name: "Create folder and publish" }));
    await settle();
    await settle();
    expect(core.callsOf("move_to_library").at(-1)).toMatchObject({ libraryId: missing.id, createMissingFolder: true });
  });

  it("asks before unsharing a published guide from a team library", async () => {
    const core = startSimulatedCore();
    const finance = core.team.addLibrary("Finance", "/srv/team/finance");
    const mine = core.guides.addGuide({ title: "Expenses", library_ids: [finance.id] });
    core.team.addShared(finance.id, { id: mine.id, title: "Expenses", author_machine_id: "machine-1", last_machine_id: "machine-1" });
    await show(core);
    const menu = openMenu("Expenses");
    expect(within(menu).getByRole("menuitem", { name: "Finance" })).toHaveAttribute("title", "Update Team Guide");
    fireEvent.click(within(menu).getByRole("button", { name: "Unshare" }));
    const question = screen.getByRole("dialog", { name: "Delete from Shared Library?" });
    fireEvent.click(within(question).getByRole("button", { name: "Cancel" }));
    expect(core.team.guidesOf.get(finance.id)).toHaveLength(1);
    fireEvent.click(within(openMenu("Expenses")).getByRole("button", { name: "Unshare" }));
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Delete" }));
    await settle();
    expect(core.team.guidesOf.get(finance.id)).toHaveLength(0);
    expect(toastTexts()).toContain("Guide removed from shared library");
  });

  it("publishes the selection to the chosen library and clears it", async () => {
    const core = startSimulatedCore();
    core.team.addLibrary("Finance", "/srv/team/finance");
    const sales = core.team.addLibrary("Sales", "/srv/team/sales");
    core.guides.addGuide({ title: "Expenses" });
    core.guides.addGuide({ title: "Payroll" });
    await show(core);
    for (const title of ["Expenses", "Payroll"]) fireEvent.click(screen.getByRole("button", { name: `Select ${title}` }));
    fireEvent.click(screen.getByRole("button", { name: "Publish 2 selected guides to a shared team folder" }));
    const dialog = screen.getByRole("dialog", { name: "Publish to shared folder" });
    fireEvent.click(within(dialog).getByRole("radio", { name: /Sales/ }));
    fireEvent.click(within(dialog).getByRole("button", { name: "Publish 2 guides to Sales" }));
    await settle();
    await settle();
    expect(core.team.guidesOf.get(sales.id)!.map((g) => g.title).sort()).toEqual(["Expenses", "Payroll"]);
    expect(toastTexts()).toContain("2 guide(s) published to Sales.");
    act(() => {});
    expect(screen.queryByRole("toolbar")).toBeNull();
  });
});
