import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { UpdateContext, type AvailableUpdate, type UpdateApi } from "../update/updateContext";
import { AboutTab } from "./AboutTab";

function renderAbout(update: UpdateApi | null = null) {
  render(
    <UpdateContext.Provider value={update}>
      <AboutTab />
    </UpdateContext.Provider>,
  );
}

describe("AboutTab", () => {
  it("shows the product and its version", async () => {
    startSimulatedCore();
    renderAbout();
    expect(screen.getByRole("img", { name: "Tesmora" })).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "Tesmora" })).toBeInTheDocument();
    await waitFor(() => expect(screen.getByText("Version: v1.0.0")).toBeInTheDocument());
  });

  it("shows a dash when the version is not known", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    startSimulatedCore().on("plugin:app|version", () => {
      throw new Error("nope");
    });
    renderAbout();
    await settle();
    expect(screen.getByText("Version: —")).toBeInTheDocument();
    expect(error).toHaveBeenCalledWith("Failed to fetch version:", expect.anything());
  });

  it("opens its four pages in the default browser", async () => {
    const core = startSimulatedCore();
    renderAbout();
    for (const name of ["Release notes", "License agreement", "Privacy policy", "Third-party licenses"]) {
      fireEvent.click(screen.getByRole("button", { name }));
    }
    await settle();
    expect(core.callsOf("plugin:opener|open_url").map((a) => a.url)).toEqual([
      "https://www.tesmora.com/changelog.html",
      "https://www.tesmora.com/eula.html",
      "https://www.tesmora.com/privacy.html",
      "https://www.tesmora.com/third-party-licenses.html",
    ]);
  });

  it("has no update check without an update provider", () => {
    startSimulatedCore();
    renderAbout();
    expect(screen.queryByRole("button", { name: "Check for updates" })).toBeNull();
  });

  const found: AvailableUpdate = { version: "1.2.0", releaseNotesUrl: "x", releasedAt: null };
  it.each([
    ["nothing newer", async () => null, "You are up to date."],
    ["an update", async () => found, null],
    ["a failed check", async () => Promise.reject(new Error("offline")), "Update check failed. Please try again later."],
  ])("reports %s", async (_name, answer, message) => {
    startSimulatedCore();
    let finish!: () => void;
    const gate = new Promise<void>((resolve) => (finish = resolve));
    const checkForUpdates = vi.fn(async () => {
      await gate;
      return answer();
    });
    renderAbout({ available: null, checkForUpdates, installUpdate: vi.fn() });
    fireEvent.click(screen.getByRole("button", { name: "Check for updates" }));
    const busy = screen.getByRole("button", { name: "Checking…" });
    expect(busy).toBeDisabled();
    fireEvent.click(busy);
    finish();
    await waitFor(() => expect(screen.getByRole("button", { name: "Check for updates" })).toBeEnabled());
    expect(checkForUpdates).toHaveBeenCalledTimes(1);
    expect(checkForUpdates).toHaveBeenCalledWith({ source: "manual" });
    if (message) expect(screen.getByRole("status")).toHaveTextContent(message);
    else expect(screen.queryByRole("status")).toBeNull();
  });
});
