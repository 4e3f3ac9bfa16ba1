import { describe, expect, it, vi } from "vitest";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { convertFileSrc, invoke, listen, listenWhileMounted, setBridgeForTests, windowLabel, type TesmoraBridge } from "./bridge";
import { CoreError } from "./testing/simulatedCore";

describe("invoke", () => {
  it("sends the name and arguments and resolves with the answer", async () => {
    const core = startSimulatedCore().on("get_storage_path", () => "/data/storage");
    // @ts-expect-error the bridge hands on whatever it is given; the command map guards the callers
    await expect(invoke("get_storage_path", { libraryId: "local" })).resolves.toBe("/data/storage");
    expect(core.calls).toEqual([{ cmd: "get_storage_path", args: { libraryId: "local" } }]);
  });

  it("rejects with the core's error text as a string", async () => {
    startSimulatedCore().on("get_steps", () => {
      throw new CoreError("Invalid identifier format.");
    });
    await expect(invoke("get_steps", { projectId: "x" })).rejects.toBe("Invalid identifier format.");
  });

  it("rejects with the connection-loss marker when there is no shell", async () => {
    await expect(invoke("get_setting", { key: "app_theme" })).rejects.toThrow("ipc_connection_lost");
  });

  it("turns a bridge that throws into a rejection", async () => {
    const broken = { invoke: () => { throw new Error("bridge broke"); } } as unknown as TesmoraBridge;
    setBridgeForTests(broken);
    // @ts-expect-error the bridge hands on whatever it is given; the command map guards the callers
    await expect(invoke("get_setting")).rejects.toThrow("bridge broke");
  });
});

describe("events", () => {
  it.each([
    ["a bare payload", { is_active: true, is_paused: false, project_id: "p" }],
    ["an envelope", { event: "recording_status_changed", id: 3, payload: { is_active: true, is_paused: false, project_id: "p" } }],
  ])("hand the handler the payload from %s", async (_name, message) => {
    const core = startSimulatedCore();
    const handler = vi.fn();
    const stop = await listen("recording_status_changed", handler);
    core.emit("recording_status_changed", message);
    core.emit("step_captured", null);
    expect(handler).toHaveBeenCalledExactlyOnceWith({ is_active: true, is_paused: false, project_id: "p" });
    stop();
    core.emit("recording_status_changed", message);
    expect(handler).toHaveBeenCalledTimes(1);
    expect(core.listenerCount("recording_status_changed")).toBe(0);
  });

  it("remove a listener that registers only after its component is gone", async () => {
    const core = startSimulatedCore();
    const handler = vi.fn();
    const cleanup = listenWhileMounted("step_captured", handler);
    cleanup();
    await settle();
    core.emit("step_captured", null);
    expect(handler).not.toHaveBeenCalled();
    expect(core.listenerCount("step_captured")).toBe(0);
  });
});

describe("shell details", () => {
  it("converts a file path and names the window", () => {
    const core = startSimulatedCore();
    core.windowLabel = "widget";
    expect(convertFileSrc("/home/ann/a b.png")).toBe("asset://localhost/%2Fhome%2Fann%2Fa%20b.png");
    expect(windowLabel()).toBe("widget");
  });

  it("fails to name the window when the shell does not say", () => {
    expect(() => windowLabel()).toThrow();
  });
});
