// The backup and pack commands of the simulated core: full backups, the
// restore, archive inspection, guide and preset packs and their merges, with
// the core's refusals and texts. Archives are records by path.
import { CoreError } from "./coreErrors";
import type { Handler } from "./simulatedCore";
import type { SimulatedGuides } from "./simulatedGuides";

interface Host {
  on(cmd: string, handler: Handler): unknown;
  emit(event: string, payload: unknown): void;
  readonly settings: Map<string, string>;
}

export interface ArchiveGuideSummary {
  id: string;
  title: string;
  description?: string | null;
  stepCount: number;
}

export interface SimulatedArchive {
  archiveKind: "full_backup" | "guide_pack" | "preset_pack";
  formatVersion: number;
  exportedAtUnixSecs: number;
  exporterAppSemver: string;
  projects: ArchiveGuideSummary[];
  presetNames: string[];
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const IN_PROGRESS = "A backup operation is already in progress.";

const blank = (value: unknown) => typeof value !== "string" || value.trim() === "";

export class SimulatedBackup {
  nowSecs = 1_767_225_600; // 2026-01-01T00:00:00Z
  // null while the main window has the focus.
  unfocusedSince: number | null = null;
  machineLabel = "ann-laptop [machine-1]";
  readonly archives = new Map<string, SimulatedArchive>();
  // Restart requests the restore made.
  restarts = 0;
  // Progress fractions each long command reports, in order.
  exportSteps = [0.1, 0.5, 0.98];
  importSteps = [0.2, 0.66, 0.98];
  private busy = false;
  private host: Host;
  private guides: SimulatedGuides;

  constructor(host: Host, guides: SimulatedGuides) {
    this.host = host;
    this.guides = guides;
    host.on("get_backup_prefs", () => this.prefs());
    host.on("get_default_backup_zip_filename", () => `Tesmora_backup_${this.machineLabel}.zip`);
    host.on("get_main_window_unfocused_since_unix", () => this.unfocusedSince);
    host.on("export_tesmora_backup", (args) => this.exclusive(() => this.exportBackup(args)));
    host.on("import_tesmora_backup", (args) => this.exclusive(() => this.restore(args)));
    host.on("inspect_backup_archive", (args) => this.inspect(args));
    host.on("export_tesmora_guide_pack", (args) => this.exclusive(() => this.exportGuidePack(args)));
    host.on("export_tesmora_preset_pack", (args) => this.exclusive(() => this.exportPresetPack(args)));
    host.on("import_tesmora_guides_merge", (args) => this.exclusive(() => this.mergeGuides(args)));
    host.on("import_tesmora_presets_merge", (args) => this.exclusive(() => this.mergePresets(args)));
  }

  // A full backup of the local library as it is now.
  fullBackupOfLibrary(): SimulatedArchive {
    return {
      archiveKind: "full_backup",
      formatVersion: 1,
      exportedAtUnixSecs: this.nowSecs,
      exporterAppSemver: "1.0.0",
      projects: this.summaries(this.guides.guides().map((g) => g.id)),
      presetNames: ["Default"],
    };
  }

  private prefs(): Record<string, unknown> {
    const settings = this.host.settings;
    const prefs: Record<string, unknown> = {
      saveFolderPath: settings.get("backup_save_folder_path") ?? null,
      autoBackupEnabled: ["true", "yes", "1"].includes((settings.get("backup_auto_enabled") ?? "").trim().toLowerCase()),
      idleBackupMinGapSecs: 900,
      idleBackupMinBackgroundSecs: 180,
    };
    const last = Number(settings.get("backup_last_success_unix_secs"));
    if (Number.isFinite(last) && last > 0) prefs.lastSuccessUnixSecs = last;
    if (this.unfocusedSince !== null) prefs.mainWindowUnfocusedSinceUnixSecs = this.unfocusedSince;
    return prefs;
  }

  // One backup, restore, pack export or merge at a time, as the core's flag.
  private exclusive(run: () => unknown): unknown {
    if (this.busy) throw new CoreError(IN_PROGRESS);
    this.busy = true;
    try {
      return run();
    } finally {
      this.busy = false;
    }
  }

  private summaries(ids: string[]): ArchiveGuideSummary[] {
    return this.guides
      .guides()
      .filter((g) => ids.includes(g.id))
      .map((g) => ({ id: g.id, title: g.title, description: g.description, stepCount: g.step_count }))
      .sort((a, b) => a.title.toLowerCase().localeCompare(b.title.toLowerCase()));
  }

  private exportBackup({ destinationPath }: Record<string, unknown>): null {
    if (blank(destinationPath)) throw new CoreError("Missing destination path.");
    for (const p of this.exportSteps) this.host.emit("backup_export_progress", p);
    this.archives.set(destinationPath as string, this.fullBackupOfLibrary());
    this.host.settings.set("backup_last_success_unix_secs", String(this.nowSecs));
    return null;
  }

  private readable(path: unknown): SimulatedArchive {
    if (blank(path)) throw new CoreError("Path cannot be empty.");
    const archive = this.archives.get(path as string);
    if (!archive) throw new CoreError("Archive file does not exist or is unreadable.");
    return archive;
  }

  private inspect({ zipPath }: Record<string, unknown>): SimulatedArchive {
    return structuredClone(this.readable(zipPath));
  }

  private restore({ sourceZipPath }: Record<string, unknown>): null {
    if (blank(sourceZipPath)) throw new CoreError("Path cannot be empty.");
    if (!this.archives.has(sourceZipPath as string)) throw new CoreError("Backup file does not exist or is unreadable.");
    for (const p of this.importSteps) this.host.emit("backup_import_progress", p);
    this.restarts += 1;
    return null;
  }

  private checkIds(ids: unknown): string[] {
    if (!Array.isArray(ids)) throw new CoreError("invalid args `projectIds`");
    for (const id of ids) if (typeof id !== "string" || !UUID.test(id)) throw new CoreError("Invalid identifier format.");
    return ids as string[];
  }

  private exportGuidePack({ destinationPath, projectIds }: Record<string, unknown>): null {
    const ids = this.checkIds(projectIds);
    if (ids.length === 0) throw new CoreError("Pick at least one guide to include in the pack.");
    if (blank(destinationPath)) throw new CoreError("Path cannot be empty.");
    this.archives.set(destinationPath as string, {
      ...this.fullBackupOfLibrary(),
      archiveKind: "guide_pack",
      projects: this.summaries(ids),
      presetNames: [],
    });
    return null;
  }

  private exportPresetPack({ destinationPath }: Record<string, unknown>): null {
    if (blank(destinationPath)) throw new CoreError("Path cannot be empty.");
    this.archives.set(destinationPath as string, { ...this.fullBackupOfLibrary(), archiveKind: "preset_pack", projects: [] });
    return null;
  }

  private mergeGuides({ sourceZipPath, projectIds }: Record<string, unknown>): Record<string, unknown> {
    if (blank(sourceZipPath)) throw new CoreError("Path cannot be empty.");
    const ids = this.checkIds(projectIds);
    if (ids.length === 0) throw new CoreError("Select at least one guide to import.");
    const archive = this.readable(sourceZipPath);
    if (archive.archiveKind === "preset_pack") throw new CoreError("This archive does not contain guides.");
    for (const p of this.importSteps) this.host.emit("backup_import_progress", p);
    const titles = new Set(this.guides.guides().map((g) => g.title));
    let importedCount = 0;
    const skippedMissing: string[] = [];
    for (const id of ids) {
      const source = archive.projects.find((p) => p.id === id);
      if (!source) {
        skippedMissing.push(id);
        continue;
      }
      const base = source.title.trim() || "Imported guide";
      let title = titles.has(base) ? `${base} (imported)` : base;
      for (let n = 2; titles.has(title); n++) title = `${base} (imported ${n})`;
      titles.add(title);
      this.guides.addGuide({ title, description: source.description ?? null, step_count: source.stepCount });
      importedCount += 1;
    }
    this.host.emit("guides_merge_completed", importedCount);
    return { importedCount, skippedMissing };
  }

  private mergePresets({ sourceZipPath }: Record<string, unknown>): Record<string, unknown> {
    const archive = this.readable(sourceZipPath);
    if (archive.archiveKind === "guide_pack") throw new CoreError("This archive does not contain presets.");
    for (const p of this.importSteps) this.host.emit("backup_import_progress", p);
    this.host.emit("presets_merge_completed", 1);
    return { appliedKeys: ["export_presets_json"], copiedTemplateFiles: 0 };
  }
}
