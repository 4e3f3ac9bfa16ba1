// The page's only door to the desktop shell. The shell injects
// window.__TESMORA__ into every page of its own scheme; tests put a simulated
// core in its place through setBridgeForTests().

import type { ArgsParameter, CommandName, CommandResult } from "./commands";

export type EventHandler = (payload: unknown) => void;

export interface TesmoraBridge {
  invoke(cmd: string, args?: Record<string, unknown>, options?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (message: unknown) => void): Promise<number>;
  unlisten(event: string, id: number): void;
  convertFileSrc(path: string): string;
  // The label of the window this page runs in ("main", "widget").
  windowLabel?: string;
}

declare global {
  interface Window {
    __TESMORA__?: TesmoraBridge;
  }
}

// The marker the shell rejects with when a call provably never reached the
// core, so that calling again cannot run a command twice.
export const CONNECTION_LOST = "ipc_connection_lost";

let testBridge: TesmoraBridge | null = null;

export function setBridgeForTests(bridge: TesmoraBridge | null): void {
  testBridge = bridge;
}

function currentBridge(): TesmoraBridge | undefined {
  return testBridge ?? window.__TESMORA__;
}

// Resolves with the command's JSON value; rejects with the core's error text
// (a string) or, when the shell is not there at all, with the marker.
export function invoke<C extends CommandName>(cmd: C, ...[args]: ArgsParameter<C>): Promise<CommandResult<C>> {
  const bridge = currentBridge();
  if (!bridge) return Promise.reject(new Error(CONNECTION_LOST));
  try {
    return bridge.invoke(cmd, (args ?? {}) as Record<string, unknown>) as Promise<CommandResult<C>>;
  } catch (error) {
    return Promise.reject(error);
  }
}

// Events may arrive as the bare payload or wrapped as {event, id, payload}.
function payloadOf(message: unknown): unknown {
  if (message !== null && typeof message === "object" && "event" in message && "payload" in message) {
    return (message as { payload: unknown }).payload;
  }
  return message;
}

// Starts listening; resolves with the function that stops it.
export async function listen(event: string, handler: EventHandler): Promise<() => void> {
  const bridge = currentBridge();
  if (!bridge) throw new Error(CONNECTION_LOST);
  const id = await bridge.listen(event, (message) => handler(payloadOf(message)));
  return () => bridge.unlisten(event, id);
}

// Subscribes for the life of a component: returns the cleanup for useEffect.
// A listener that resolves after the cleanup is removed at once.
export function listenWhileMounted(event: string, handler: EventHandler, onError?: (error: unknown) => void): () => void {
  let stopped = false;
  let stop: (() => void) | null = null;
  listen(event, (payload) => {
    if (!stopped) handler(payload);
  }).then(
    (unlisten) => {
      if (stopped) unlisten();
      else stop = unlisten;
    },
    (error) => onError?.(error),
  );
  return () => {
    stopped = true;
    stop?.();
  };
}

export function convertFileSrc(path: string): string {
  const bridge = currentBridge();
  if (!bridge) throw new Error(CONNECTION_LOST);
  return bridge.convertFileSrc(path);
}

export function windowLabel(): string {
  const label = currentBridge()?.windowLabel;
  if (typeof label !== "string" || label === "") throw new Error("The shell did not say which window this is");
  return label;
}
