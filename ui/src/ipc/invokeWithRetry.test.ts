import { describe, expect, it, vi } from "vitest";
import { invoke } from "../bridge/bridge";
import { ConnectionLost, CoreError } from "../bridge/testing/simulatedCore";
import { startSimulatedCore } from "../testing/simulatedCore";
import { invokeWithRetry } from "./invokeWithRetry";

describe("invokeWithRetry", () => {
  it("passes a core error through on the first attempt", async () => {
    const core = startSimulatedCore();
    await expect(invokeWithRetry(() => invoke("get_setting", { key: " " }))).rejects.toBe("Key cannot be empty.");
    expect(core.callsOf("get_setting")).toHaveLength(1);
  });

  it("does not retry a core error that mentions a failed fetch", async () => {
    // The command ran; calling again would repeat it.
    const core = startSimulatedCore().on("fetch_updater_manifest", () => {
      throw new CoreError("Failed to fetch manifest: 404 Not Found");
    });
    await expect(invokeWithRetry(() => invoke("fetch_updater_manifest", { url: "x" }))).rejects.toBe(
      "Failed to fetch manifest: 404 Not Found",
    );
    expect(core.callsOf("fetch_updater_manifest")).toHaveLength(1);
  });

  it("retries a lost connection every 400 ms and gives up after the 8th attempt", async () => {
    vi.useFakeTimers();
    const core = startSimulatedCore().on("create_project", () => {
      throw new ConnectionLost();
    });
    const outcome = invokeWithRetry(() => invoke("create_project", { title: "A" })).catch((e: unknown) => e);
    for (let pause = 1; pause <= 7; pause++) {
      await vi.advanceTimersByTimeAsync(399);
      expect(core.callsOf("create_project")).toHaveLength(pause);
      await vi.advanceTimersByTimeAsync(1);
    }
    const error = await outcome;
    expect(error).toBeInstanceOf(Error);
    expect((error as Error).message).toBe("ipc_connection_lost");
    expect(core.callsOf("create_project")).toHaveLength(8);
  });

  it("returns the answer once the core is reachable again", async () => {
    vi.useFakeTimers();
    let failures = 2;
    const core = startSimulatedCore().on("get_storage_path", () => {
      if (failures-- > 0) throw new ConnectionLost();
      return "/data/storage";
    });
    const outcome = invokeWithRetry(() => invoke("get_storage_path"));
    await vi.advanceTimersByTimeAsync(800);
    await expect(outcome).resolves.toBe("/data/storage");
    expect(core.callsOf("get_storage_path")).toHaveLength(3);
  });

  it("treats a missing shell as a lost connection", async () => {
    vi.useFakeTimers();
    const outcome = invokeWithRetry(() => invoke("get_setting", { key: "app_theme" })).catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(7 * 400);
    expect(((await outcome) as Error).message).toBe("ipc_connection_lost");
  });
});
