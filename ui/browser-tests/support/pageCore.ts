// Puts a simulated core behind window.__TESMORA__ of a browser page. The core
// lives in the test process, so its settings survive reloads of the page.
import type { Page } from "playwright-core";
import { SimulatedCore } from "../../src/bridge/testing/simulatedCore";

function installBridge({ windowLabel, assetOrigin }: { windowLabel: string; assetOrigin: string | null }) {
  type Answer = { value: unknown } | { error: string } | { lost: true };
  const w = window as unknown as {
    __tesmoraTestInvoke: (cmd: string, args: unknown) => Promise<Answer>;
    __tesmoraTestDeliver: (event: string, payload: unknown) => void;
    __TESMORA__: unknown;
  };
  const listeners = new Map<number, { event: string; handler: (payload: unknown) => void }>();
  let nextId = 1;
  w.__tesmoraTestDeliver = (event, payload) => {
    for (const listener of [...listeners.values()]) if (listener.event === event) listener.handler(payload);
  };
  w.__TESMORA__ = {
    windowLabel,
    invoke: (cmd: string, args: Record<string, unknown> = {}) =>
      w.__tesmoraTestInvoke(cmd, args).then((answer) => {
        if ("lost" in answer) throw new Error("ipc_connection_lost");
        if ("error" in answer) throw answer.error;
        return answer.value;
      }),
    listen: (event: string, handler: (payload: unknown) => void) => {
      const id = nextId++;
      listeners.set(id, { event, handler });
      return Promise.resolve(id);
    },
    unlisten: (_event: string, id: number) => void listeners.delete(id),
    convertFileSrc: (path: string) => `${assetOrigin ?? "asset://localhost"}/${encodeURIComponent(path)}`,
  };
}

// assetOrigin: a test file server that stands in for the shell's asset
// scheme, which Chromium cannot load.
export async function attachSimulatedCore(page: Page, core = new SimulatedCore(), { assetOrigin = null as string | null } = {}): Promise<SimulatedCore> {
  await page.exposeBinding("__tesmoraTestInvoke", (_source, cmd: string, args: Record<string, unknown>) =>
    core.answer(cmd, args ?? {}),
  );
  await page.addInitScript(installBridge, { windowLabel: core.windowLabel, assetOrigin });
  // Events the core sends while it answers reach the page too.
  core.eventSink = (event, payload) => void emitToPage(page, event, payload).catch(() => {});
  return core;
}

export function emitToPage(page: Page, event: string, payload: unknown): Promise<void> {
  return page.evaluate(([name, data]) => {
    (window as unknown as { __tesmoraTestDeliver: (e: string, p: unknown) => void }).__tesmoraTestDeliver(name as string, data);
  }, [event, payload] as const);
}
