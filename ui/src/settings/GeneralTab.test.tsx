import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { CoreError } from "../bridge/testing/simulatedCore";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { setSystemPrefersDark } from "../testing/systemColourScheme";
import { GeneralTab } from "./GeneralTab";

const themeButton = (name: string) => screen.getByRole("button", { name });
const launchSwitch = () => screen.queryByRole("switch", { name: "Run at sign-in" });

describe("theme row", () => {
  it("starts on the stored choice, or System Default", () => {
    startSimulatedCore();
    render(<GeneralTab />);
    expect(themeButton("System Default")).toHaveAttribute("aria-pressed", "true");
  });

  it.each([
    ["Dark", "dark", false, true],
    ["Light", "light", true, false],
    ["System Default", "system", true, true],
    ["System Default", "system", false, false],
  ])("%s with the system dark %s", async (name, value, systemDark, dark) => {
    const core = startSimulatedCore();
    setSystemPrefersDark(systemDark);
    render(<GeneralTab />);
    fireEvent.click(themeButton(name));
    await settle();
    expect(themeButton(name)).toHaveAttribute("aria-pressed", "true");
    expect(document.documentElement.classList.contains("dark")).toBe(dark);
    expect(localStorage.getItem("tesmora-theme")).toBe(value);
    expect(core.settings.get("app_theme")).toBe(value);
  });
});

describe("launch at login row", () => {
  const unsupported = (): unknown => false;
  const failing = (): unknown => {
    throw new CoreError("no");
  };
  it.each([
    ["unsupported", unsupported],
    ["the support check failing", failing],
  ])("is hidden when %s", async (_name, supported) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const core = startSimulatedCore().on("is_launch_at_login_supported", supported);
    render(<GeneralTab />);
    await settle();
    expect(launchSwitch()).toBeNull();
    expect(screen.getByRole("combobox", { name: "Language" })).toBeInTheDocument();
    expect(core.callsOf("get_setting")).toHaveLength(0);
  });

  it.each([
    [undefined, "true"],
    ["false", "false"],
    ["true", "true"],
    ["FALSE", "true"],
  ])("shows the setting %s as checked %s", async (stored, checked) => {
    const core = startSimulatedCore();
    if (stored !== undefined) core.settings.set("launch_at_login_enabled", stored);
    render(<GeneralTab />);
    await waitFor(() => expect(launchSwitch()).toHaveAttribute("aria-checked", checked));
    expect(screen.getByText("Start Tesmora when you sign in.")).toBeInTheDocument();
  });

  it("shows the switch on when the setting cannot be read", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    startSimulatedCore().on("get_setting", () => {
      throw new CoreError("database is locked");
    });
    render(<GeneralTab />);
    await waitFor(() => expect(launchSwitch()).toHaveAttribute("aria-checked", "true"));
  });

  it("sends one command for a double click and shows the new state", async () => {
    const core = startSimulatedCore();
    render(<GeneralTab />);
    const toggle = await screen.findByRole("switch", { name: "Run at sign-in" });
    fireEvent.click(toggle);
    fireEvent.click(toggle);
    expect(toggle).toBeDisabled();
    await settle();
    expect(core.callsOf("set_launch_at_login_enabled")).toEqual([{ enabled: false }]);
    expect(toggle).toHaveAttribute("aria-checked", "false");
    expect(toggle).toBeEnabled();
  });

  it("keeps the switch and shows the error line when the change fails, until the next try", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const core = startSimulatedCore().once("set_launch_at_login_enabled", () => {
      throw new CoreError("Access denied");
    });
    render(<GeneralTab />);
    const toggle = await screen.findByRole("switch", { name: "Run at sign-in" });
    fireEvent.click(toggle);
    await settle();
    expect(toggle).toHaveAttribute("aria-checked", "true");
    expect(screen.getByRole("alert")).toHaveTextContent(
      "Could not update the startup setting. Try again or change it in your system settings.",
    );
    expect(error).toHaveBeenCalledWith("Failed to update launch at login:", "Access denied");
    fireEvent.click(toggle);
    expect(screen.queryByRole("alert")).toBeNull();
    await settle();
    expect(toggle).toHaveAttribute("aria-checked", "false");
    expect(core.settings.get("launch_at_login_enabled")).toBe("false");
  });
});
