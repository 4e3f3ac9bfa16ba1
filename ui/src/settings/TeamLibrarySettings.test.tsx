import { fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { renderInWindow } from "../testing/renderInWindow";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { SettingsScreen } from "./SettingsScreen";

async function openTab() {
  const core = startSimulatedCore();
  localStorage.setItem("settings_active_tab", "collaboration");
  renderInWindow(<SettingsScreen />);
  await settle();
  return core;
}

const nameField = () => screen.getByRole("textbox", { name: "Your Display Name" });

describe("Team library settings", () => {
  it("adds a library once both a name and a folder are given, and keeps the dialog on a refusal", async () => {
    const core = await openTab();
    expect(screen.getByText("No shared guide folders connected.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Add Team Library" }));
    const dialog = screen.getByRole("dialog", { name: "Connect to a Team Library" });
    const confirm = within(dialog).getByRole("button", { name: "Confirm" });
    expect(confirm).toBeDisabled();
    fireEvent.change(within(dialog).getByRole("textbox", { name: "Team Name" }), { target: { value: "  " } });
    expect(confirm).toBeDisabled();
    core.exports.dialogAnswers.push("/srv/team/finance");
    fireEvent.click(within(dialog).getByRole("button", { name: "Pick the shared folder..." }));
    await settle();
    expect(core.callsOf("plugin:dialog|open").at(-1)).toEqual({ options: { title: "Pick the shared folder...", multiple: false, directory: true } });
    expect(confirm).toBeEnabled();
    fireEvent.click(confirm);
    await settle();
    await settle();
    expect(core.callsOf("add_collaboration_library")).toEqual([{ name: "  ", path: "/srv/team/finance" }]);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByTestId("team-library-card")).toHaveTextContent("/srv/team/finance");

    // The same folder again: refused, the dialog stays with its values.
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    fireEvent.click(screen.getByRole("button", { name: "Add Team Library" }));
    const again = screen.getByRole("dialog", { name: "Connect to a Team Library" });
    fireEvent.change(within(again).getByRole("textbox", { name: "Team Name" }), { target: { value: "Finance" } });
    core.exports.dialogAnswers.push("/srv/team/finance");
    fireEvent.click(within(again).getByRole("button", { name: "Pick the shared folder..." }));
    await settle();
    fireEvent.click(within(again).getByRole("button", { name: "Confirm" }));
    await settle();
    expect(screen.getByRole("dialog", { name: "Connect to a Team Library" })).toBeInTheDocument();
    expect(errors).toHaveBeenCalledWith("Failed to add library:", "This folder is already connected as a team library.");
    expect(within(again).getByRole("textbox", { name: "Team Name" })).toHaveValue("Finance");
  });

  it("removes a library after the question and only then", async () => {
    const core = startSimulatedCore();
    core.team.addLibrary("Finance", "/srv/team/finance");
    localStorage.setItem("settings_active_tab", "collaboration");
    renderInWindow(<SettingsScreen />);
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Remove Library" }));
    const question = screen.getByRole("dialog", { name: "Remove Shared Guide Folder?" });
    expect(question).toHaveTextContent('Are you sure you want to disconnect from "Finance"?');
    fireEvent.click(within(question).getByRole("button", { name: "Cancel" }));
    expect(core.callsOf("remove_collaboration_library")).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Remove Library" }));
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Delete" }));
    await settle();
    await settle();
    expect(core.callsOf("remove_collaboration_library")).toHaveLength(1);
    expect(screen.getByText("No shared guide folders connected.")).toBeInTheDocument();
  });

  it("sends the display name only when it changed, untrimmed, and shows the core's answer", async () => {
    const core = await openTab();
    expect(nameField()).toHaveValue("Ann");
    expect(nameField()).toHaveAttribute("placeholder", "Ann");
    fireEvent.blur(nameField());
    await settle();
    expect(core.callsOf("set_collaboration_display_name")).toEqual([]);
    fireEvent.change(nameField(), { target: { value: "  Ann B.  " } });
    fireEvent.blur(nameField());
    await settle();
    expect(core.callsOf("set_collaboration_display_name")).toEqual([{ name: "  Ann B.  " }]);
    expect(nameField()).toHaveValue("Ann B.");
    fireEvent.blur(nameField());
    fireEvent.change(nameField(), { target: { value: "" } });
    fireEvent.blur(nameField());
    await settle();
    expect(core.callsOf("set_collaboration_display_name")).toEqual([{ name: "  Ann B.  " }, { name: "" }]);
    expect(nameField()).toHaveValue("Ann");
  });
});
