import { fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { SettingsScreen } from "./SettingsScreen";

const menu = () => within(screen.getByRole("navigation", { name: "Settings Menu" }));
const panelTitle = () => screen.getByRole("region").querySelector("h2")!.textContent;

describe("SettingsScreen", () => {
  it.each([
    [null, "General"],
    ["backups-of-old", "General"],
    ["about", "About"],
  ])("opens the stored tab %s as %s and stores it", async (stored, title) => {
    startSimulatedCore();
    if (stored) localStorage.setItem("settings_active_tab", stored);
    render(<SettingsScreen />);
    await settle();
    expect(panelTitle()).toBe(title);
    expect(localStorage.getItem("settings_active_tab")).toBe(title.toLowerCase());
  });

  it("groups the menu under App and Info and remembers the tab chosen", async () => {
    startSimulatedCore();
    const { unmount } = render(<SettingsScreen />);
    await settle();
    expect(screen.getByRole("heading", { level: 1, name: "Settings" })).toBeInTheDocument();
    expect(menu().getAllByRole("heading").map((h) => h.textContent)).toEqual(["App", "Info"]);
    fireEvent.click(menu().getByRole("button", { name: "About" }));
    expect(menu().getByRole("button", { name: "About" })).toHaveAttribute("aria-current", "page");
    expect(localStorage.getItem("settings_active_tab")).toBe("about");
    unmount();
    render(<SettingsScreen />);
    await settle();
    expect(panelTitle()).toBe("About");
  });

  it("switches every text to Dutch from the language row", async () => {
    const core = startSimulatedCore();
    render(<SettingsScreen />);
    const select = screen.getByRole("combobox", { name: "Language" });
    expect(within(select).getAllByRole("option").map((o) => o.textContent)).toEqual(["English", "Nederlands"]);
    fireEvent.change(select, { target: { value: "nl" } });
    await settle();
    expect(screen.getByRole("heading", { level: 1, name: "Instellingen" })).toBeInTheDocument();
    expect(screen.getByRole("combobox", { name: "Taal" })).toHaveValue("nl");
    expect(within(screen.getByRole("combobox", { name: "Taal" })).getAllByRole("option").map((o) => o.textContent)).toEqual([
      "English",
      "Nederlands",
    ]);
    expect(core.settings.get("app_locale")).toBe("nl");
  });
});
