import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { MachineIdProvider } from "../shared/MachineIdProvider";
import { MainWindowProviders } from "../app/MainWindowProviders";
import { recordingStore } from "../recording/recordingStore";
import { ToastProvider } from "../toasts/ToastProvider";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { UpdateContext, type UpdateApi } from "../update/updateContext";
import { MainEditor } from "./MainEditor";
import { mainViewStore } from "../shared/mainViewStore";

function renderFrame(update: UpdateApi | null = null) {
  render(
    <ToastProvider>
      <MachineIdProvider>
        <MainWindowProviders>
          {/* In place of the window's own update provider. */}
          <UpdateContext.Provider value={update}>
            <MainEditor />
          </UpdateContext.Provider>
        </MainWindowProviders>
      </MachineIdProvider>
    </ToastProvider>,
  );
}

const sidebar = () => within(screen.getByRole("complementary"));
const content = () => screen.getByRole("main");
const openGuide = () => act(() => mainViewStore.getState().openGuideRecord({ id: "g1", title: "How to file expenses", libraryId: "local" }));

describe("MainEditor", () => {
  it.each([
    [null, "dashboard"],
    ["bogus", "dashboard"],
    ["dashboard", "dashboard"],
    ["settings", "settings"],
  ])("starts on the stored view %s as %s and writes it back", async (stored, expected) => {
    startSimulatedCore();
    if (stored) localStorage.setItem("main_editor_current_view", stored);
    renderFrame();
    await settle();
    expect(content()).toHaveAttribute("data-screen", expected);
    expect(localStorage.getItem("main_editor_current_view")).toBe(expected);
  });

  it("switches between the dashboard and the settings from the sidebar and the crumb", async () => {
    startSimulatedCore();
    renderFrame();
    await settle();
    fireEvent.click(sidebar().getByRole("button", { name: "Settings" }));
    expect(content()).toHaveAttribute("data-screen", "settings");
    expect(sidebar().getByRole("button", { name: "Settings" })).toHaveAttribute("aria-current", "page");
    expect(screen.getByRole("banner")).toHaveTextContent("Settings");
    expect(localStorage.getItem("main_editor_current_view")).toBe("settings");
    fireEvent.click(sidebar().getByRole("button", { name: "My Guides" }));
    expect(content()).toHaveAttribute("data-screen", "dashboard");
    expect(within(screen.getByRole("banner")).getByRole("button", { name: "My Guides" })).toHaveAttribute("aria-current", "page");
  });

  it("shows an open guide in the crumbs and closes it from the logo, the crumb and the sidebar", async () => {
    startSimulatedCore();
    localStorage.setItem("main_editor_current_view", "settings");
    renderFrame();
    await settle();
    const banner = within(screen.getByRole("banner"));
    const closers = [
      () => fireEvent.click(banner.getByRole("button", { name: "Tesmora Logo" })),
      () => fireEvent.click(banner.getByRole("button", { name: "My Guides" })),
      () => fireEvent.click(sidebar().getByRole("button", { name: "Settings" })),
      () => fireEvent.click(sidebar().getByRole("button", { name: "My Guides" })),
    ];
    const viewAfter = ["settings", "dashboard", "settings", "dashboard"];
    for (const [index, close] of closers.entries()) {
      openGuide();
      expect(content()).toHaveAttribute("data-screen", "guide");
      expect(banner.getByText("How to file expenses")).toHaveClass("max-w-[300px]", "truncate");
      expect(sidebar().getByRole("button", { name: "My Guides" })).toHaveAttribute("aria-current", "page");
      close();
      expect(mainViewStore.getState().openGuide).toBeNull();
      expect(content()).toHaveAttribute("data-screen", viewAfter[index]);
    }
  });

  it("shows the running version in the sidebar", async () => {
    startSimulatedCore();
    renderFrame();
    await waitFor(() => expect(sidebar().getByText("v1.0.0")).toBeInTheDocument());
    expect(sidebar().getByText("Version")).toBeInTheDocument();
  });

  it("hides the version card when the version query fails", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    startSimulatedCore().on("plugin:app|version", () => {
      throw new Error("no app service");
    });
    renderFrame();
    await settle();
    expect(sidebar().queryByText("Version")).toBeNull();
    expect(error).toHaveBeenCalledWith("Failed to fetch app version:", expect.anything());
  });

  it("opens the documentation in the default browser", async () => {
    const core = startSimulatedCore();
    renderFrame();
    fireEvent.click(screen.getByRole("button", { name: "Open documentation (website)" }));
    await settle();
    expect(core.callsOf("plugin:opener|open_url")).toEqual([
      { url: "https://www.tesmora.com/documentation.html?guide=Welcome" },
    ]);
  });

  it("shows a failed recorder action until it is dismissed", async () => {
    startSimulatedCore();
    renderFrame();
    act(() => recordingStore.getState().setRecorderActionError("Project is locked by another user."));
    expect(screen.getByRole("alert")).toHaveTextContent("Project is locked by another user.");
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(recordingStore.getState().recorderActionError).toBeNull();
  });

  it("offers a waiting update under the version", async () => {
    startSimulatedCore();
    const installUpdate = vi.fn(async () => ({ started: true }));
    renderFrame({
      available: { version: "1.1.0", releaseNotesUrl: "https://www.tesmora.com/changelog.html", releasedAt: null },
      checkForUpdates: vi.fn(),
      installUpdate,
    });
    const row = await screen.findByRole("button", { name: "New version available" });
    expect(row).toHaveAttribute("aria-expanded", "false");
    fireEvent.click(row);
    fireEvent.click(sidebar().getByRole("button", { name: "Install now" }));
    expect(installUpdate).toHaveBeenCalledTimes(1);
  });

  it("has no update row without an available update", async () => {
    startSimulatedCore();
    renderFrame({ available: null, checkForUpdates: vi.fn(), installUpdate: vi.fn() });
    await screen.findByText("v1.0.0");
    expect(screen.queryByText("New version available")).toBeNull();
  });

  it("starts a recording into the open guide from the editor's Start Capture", async () => {
    const core = startSimulatedCore();
    renderFrame();
    await settle();
    openGuide();
    fireEvent.click(await screen.findByRole("button", { name: "Start Capture" }));
    await waitFor(() =>
      expect(core.callsOf("start_recording")).toEqual([{ projectId: "g1", insertAtIndex: null, libraryId: "local" }]),
    );
  });
});
