import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { setBridgeForTests } from "../bridge/bridge";
import { SimulatedCore } from "../bridge/testing/simulatedCore";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { setSystemPrefersDark } from "../testing/systemColourScheme";
import { App } from "./App";
import { ErrorBoundary } from "./ErrorBoundary";
import { MachineIdProvider, useMachineId } from "../shared/MachineIdProvider";

const bell = () => screen.queryByRole("button", { name: /^Open notifications/ });

describe("App", () => {
  it("draws the main window's frame for the window main", async () => {
    startSimulatedCore();
    render(<App />);
    await settle();
    expect(bell()).toBeInTheDocument();
    expect(screen.getAllByRole("button", { name: /My Guides/ }).length).toBeGreaterThan(0);
  });

  it("gives the window widget none of the main window's providers", async () => {
    const core = startSimulatedCore();
    core.windowLabel = "widget";
    render(<App />);
    await settle();
    expect(bell()).toBeNull();
    expect(core.callsOf("get_machine_id_cmd")).toHaveLength(0);
  });

  it("falls back to the main window when the shell cannot name the window", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    setBridgeForTests({ ...new SimulatedCore().bridge(), windowLabel: undefined });
    render(<App />);
    await settle();
    expect(error).toHaveBeenCalledWith("App: Window detection failed", expect.any(Error));
    expect(bell()).toBeInTheDocument();
  });

  it("cancels the context menu and right-button presses", () => {
    startSimulatedCore();
    render(<App />);
    const target = screen.getByRole("button", { name: /^Open notifications/ });
    expect(fireEvent.contextMenu(target)).toBe(false);
    expect(fireEvent.mouseDown(target, { button: 2 })).toBe(false);
    expect(fireEvent.mouseDown(target, { button: 0 })).toBe(true);
  });

  it("applies the stored theme and follows the system while it is system", async () => {
    startSimulatedCore();
    localStorage.setItem("tesmora-theme", "system");
    setSystemPrefersDark(true);
    render(<App />);
    expect(document.documentElement).toHaveClass("dark");
    act(() => setSystemPrefersDark(false));
    expect(document.documentElement).not.toHaveClass("dark");
  });
});

describe("ErrorBoundary", () => {
  function Broken(): never {
    throw new Error("step list exploded");
  }

  it("shows the error card with the message and logs the component trail", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    render(
      <ErrorBoundary>
        <Broken />
      </ErrorBoundary>,
    );
    expect(screen.getByRole("heading", { name: "Something went wrong" })).toBeInTheDocument();
    expect(screen.getByText("An unexpected error occurred in the editor. You can try refreshing the app.")).toBeInTheDocument();
    expect(screen.getByText("step list exploded")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Refresh App" })).toBeInTheDocument();
    expect(error).toHaveBeenCalledWith("Uncaught error:", expect.any(Error), expect.stringContaining("Broken"));
  });
});

describe("MachineIdProvider", () => {
  function Show() {
    const { machineId } = useMachineId();
    return <p>id: {String(machineId)}</p>;
  }

  it("asks for the machine id once", async () => {
    const core = startSimulatedCore().on("get_machine_id_cmd", () => "8c1f-guid");
    render(
      <MachineIdProvider>
        <Show />
      </MachineIdProvider>,
    );
    await waitFor(() => expect(screen.getByText("id: 8c1f-guid")).toBeInTheDocument());
    expect(core.callsOf("get_machine_id_cmd")).toHaveLength(1);
  });

  it("stays null after a failure, which is logged", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    startSimulatedCore().on("get_machine_id_cmd", () => {
      throw new Error("boom");
    });
    render(
      <MachineIdProvider>
        <Show />
      </MachineIdProvider>,
    );
    await settle();
    expect(screen.getByText("id: null")).toBeInTheDocument();
    expect(error).toHaveBeenCalled();
  });
});
