// A scripted stand-in for the core and the shell's services, for page tests.
// Commands answer from per-command handlers; a handler throws CoreError for
// an error text or ConnectionLost for a call that never reached the core.
// The settings table is kept so the page's reads and writes meet.
import { CONNECTION_LOST, type TesmoraBridge } from "../bridge";
import { ConnectionLost, CoreError } from "./coreErrors";
import { SimulatedBackup } from "./simulatedBackup";
import { SimulatedExports } from "./simulatedExports";
import { SimulatedTeam } from "./simulatedTeam";
import { SimulatedGuides } from "./simulatedGuides";
import { SimulatedUpdater } from "./simulatedUpdater";

export { ConnectionLost, CoreError };

export type Handler = (args: Record<string, unknown>) => unknown;

export type Answer = { value: unknown } | { error: string } | { lost: true };

export interface Call {
  cmd: string;
  args: Record<string, unknown>;
}

function answerOfThrown(thrown: unknown): Answer {
  if (thrown instanceof ConnectionLost) return { lost: true };
  if (thrown instanceof CoreError) return { error: thrown.text };
  throw thrown;
}

export class SimulatedCore {
  readonly calls: Call[] = [];
  readonly settings = new Map<string, string>();
  windowLabel = "main";
  private handlers = new Map<string, Handler>();
  private listeners = new Map<number, { event: string; handler: (message: unknown) => void }>();
  private nextListenerId = 1;
  // The guides and steps of the local library, behind their commands.
  readonly guides: SimulatedGuides;
  // The export presets, the export commands and the shell's file dialogs.
  readonly exports: SimulatedExports;
  // Backups, the restore and the packs.
  readonly backup: SimulatedBackup;
  // Team libraries: their guides, availability and edit locks.
  readonly team: SimulatedTeam;
  // The update manifest and the shell's updater service.
  readonly updater: SimulatedUpdater;
  // Where emitted events also go (a browser page behind this core).
  eventSink: ((event: string, payload: unknown) => void) | null = null;

  constructor() {
    this.guides = new SimulatedGuides(this);
    this.exports = new SimulatedExports(this, this.guides);
    this.backup = new SimulatedBackup(this, this.guides);
    this.team = new SimulatedTeam(this, this.guides);
    this.updater = new SimulatedUpdater(this);
    this.on("get_setting", ({ key }) => {
      if (typeof key !== "string" || key.trim() === "") throw new CoreError("Key cannot be empty.");
      return this.settings.get(key) ?? null;
    });
    this.on("set_setting", ({ key, value }) => {
      if (typeof key !== "string" || key.trim() === "") throw new CoreError("Key cannot be empty.");
      this.settings.set(key, String(value));
      return null;
    });
    this.on("get_machine_id_cmd", () => "machine-1");
    this.on("plugin:app|version", () => "1.0.0");
    this.on("plugin:opener|open_url", () => null);
    this.on("is_launch_at_login_supported", () => true);
    this.on("set_launch_at_login_enabled", ({ enabled }) => {
      this.settings.set("launch_at_login_enabled", enabled ? "true" : "false");
      return null;
    });
    this.on("open_folder", () => null);
    this.on("get_recording_status", () => ({ is_active: false, is_paused: false, project_id: null }));
  }

  // The handler that answers the command now (to wrap it).
  handlerOf(cmd: string): Handler | undefined {
    return this.handlers.get(cmd);
  }

  on(cmd: string, handler: Handler): this {
    this.handlers.set(cmd, handler);
    return this;
  }

  // Answers the command once with the handler, then falls back to the previous one.
  once(cmd: string, handler: Handler): this {
    const previous = this.handlers.get(cmd);
    this.handlers.set(cmd, (args) => {
      if (previous) this.handlers.set(cmd, previous);
      else this.handlers.delete(cmd);
      return handler(args);
    });
    return this;
  }

  // Keeps the next call of the command outstanding, answered by its handler
  // once the returned function is called.
  holdNext(cmd: string): () => void {
    const handler = this.handlers.get(cmd);
    let release: () => void = () => {};
    this.once(cmd, (args) => new Promise((resolve, reject) => {
      release = () => {
        try {
          resolve(handler ? handler(args) : undefined);
        } catch (thrown) {
          reject(thrown);
        }
      };
    }));
    return () => release();
  }

  callsOf(cmd: string): Record<string, unknown>[] {
    return this.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
  }

  // Runs one call: {value} or {error: text} or {lost: true}. A handler that
  // answers with a promise keeps the call outstanding until it settles.
  answer(cmd: string, args: Record<string, unknown>): Answer | Promise<Answer> {
    this.calls.push({ cmd, args });
    const handler = this.handlers.get(cmd);
    if (!handler) return { error: `Command ${cmd} not found` };
    try {
      const value = handler(args);
      if (value instanceof Promise) return value.then((settled) => ({ value: settled }), answerOfThrown);
      return { value };
    } catch (thrown) {
      return answerOfThrown(thrown);
    }
  }

  emit(event: string, payload: unknown): void {
    for (const listener of [...this.listeners.values()]) {
      if (listener.event === event) listener.handler(payload);
    }
    this.eventSink?.(event, payload);
  }

  listenerCount(event: string): number {
    return [...this.listeners.values()].filter((l) => l.event === event).length;
  }

  // The object the page sees as window.__TESMORA__.
  bridge(): TesmoraBridge {
    const core = this;
    return {
      get windowLabel() {
        return core.windowLabel;
      },
      invoke(cmd, args = {}) {
        const answered = core.answer(cmd, args);
        return new Promise((resolve, reject) => {
          // Answer on a later turn, as a real bridge does.
          const deliver = (result: Answer) => {
            if ("lost" in result) reject(new Error(CONNECTION_LOST));
            else if ("error" in result) reject(result.error);
            else resolve(result.value);
          };
          if (answered instanceof Promise) answered.then(deliver, reject);
          else queueMicrotask(() => deliver(answered));
        });
      },
      listen(event, handler) {
        const id = core.nextListenerId++;
        core.listeners.set(id, { event, handler });
        return Promise.resolve(id);
      },
      unlisten(_event, id) {
        core.listeners.delete(id);
      },
      convertFileSrc(path) {
        return `asset://localhost/${encodeURIComponent(path)}`;
      },
    };
  }
}
