// The update manifest the core fetches and the shell's updater service, for
// page tests. No manifest and no release until a test publishes one.
import { CoreError } from "./coreErrors";
import type { SimulatedCore } from "./simulatedCore";

export interface ServiceRelease {
  version: string;
  date: string | null;
}

export class SimulatedUpdater {
  // What fetch_updater_manifest answers; undefined: the fetch fails.
  manifest: unknown = undefined;
  // What the service's check finds; a text: the check fails with it.
  release: ServiceRelease | null | string = null;
  // The progress events of an install, then its outcome (a text: it fails).
  installEvents: unknown[] = [
    { event: "Started", data: { contentLength: 200 } },
    { event: "Progress", data: { chunkLength: 100 } },
    { event: "Progress", data: { chunkLength: 100 } },
    { event: "Finished" },
  ];
  installFailure: string | null = null;

  constructor(private readonly core: SimulatedCore) {
    core.on("fetch_updater_manifest", () => {
      if (this.manifest === undefined) throw new CoreError("error sending request: Could not resolve host: www.tesmora.com");
      return this.manifest;
    });
    core.on("plugin:updater|check", () => {
      if (typeof this.release === "string") throw new CoreError(this.release);
      return this.release ? { version: this.release.version, currentVersion: "1.0.0", date: this.release.date, body: null } : null;
    });
    core.on("plugin:updater|download_and_install", () => {
      for (const event of this.installEvents) this.core.emit("updater-progress", event);
      if (this.installFailure) throw new CoreError(this.installFailure);
      return null;
    });
  }
}
