// The export, preset and template commands of the simulated core and the
// shell's file dialogs, answering with the core's argument checks and texts.
// Exports answer at once unless a test holds the command (hold()), so that
// it can send progress while the call is outstanding.
import type { ExportPreset, ExportPresetsBundle } from "../../records/exportPreset";
import { CoreError } from "./coreErrors";
import type { SimulatedGuides } from "./simulatedGuides";

type Handler = (args: Record<string, unknown>) => unknown;

interface Registrar {
  on(cmd: string, handler: Handler): unknown;
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export const SINGLE_EXPORT_COMMANDS = [
  "export_project_to_pdf",
  "export_project_to_markdown",
  "export_project_to_html",
  "export_project_to_docx",
] as const;

export function standardPreset(): ExportPreset {
  return {
    id: "standard",
    name: "Default",
    pdfTemplatePath: "branding/export_preset_templates/Tesmora.png",
    templateHeaderHeight: 12.5,
    templateFooterHeight: 4,
    annotationColor: "#FFA500",
    titleAccentColor: "#39a1df",
    stepNumberColor: "#39a1df",
    stepNumberTextColor: "#ffffff",
  };
}

function checkPresetId(id: unknown): void {
  if (typeof id !== "string" || (id !== "standard" && !UUID.test(id.trim()))) throw new CoreError("Invalid identifier format.");
}

function checkGuideId(id: unknown): string {
  if (typeof id !== "string" || !UUID.test(id.trim())) throw new CoreError("Invalid identifier format.");
  return id;
}

function blank(value: unknown): boolean {
  return typeof value !== "string" || value.trim() === "";
}

const round2 = (n: number) => Math.round(n * 100) / 100;

// The core's normalisation on selection: heights within 0..100 and, when
// their sum exceeds 40, both scaled to a sum of 40.
function normalised(preset: ExportPreset): ExportPreset {
  let h = Math.min(Math.max(preset.templateHeaderHeight, 0), 100);
  let f = Math.min(Math.max(preset.templateFooterHeight, 0), 100);
  if (h + f > 40) {
    const scale = 40 / (h + f);
    h = round2(h * scale);
    f = round2(f * scale);
  }
  return { ...preset, templateHeaderHeight: h, templateFooterHeight: f };
}

interface Held {
  resolve: (value: unknown) => void;
  reject: (error: unknown) => void;
}

export class SimulatedExports {
  bundle: ExportPresetsBundle | null = { presets: [standardPreset()], activePresetId: "standard" };
  // Files the template dialog may pick, and the templates stored so far
  // (relative path → the picked file).
  readonly sourceFiles = new Set<string>();
  readonly storedTemplates = new Map<string, string>();
  // Answers of the shell's dialogs, taken one per call; null when empty.
  readonly dialogAnswers: (string | null | Error)[] = [];
  private held = new Map<string, Held[]>();
  private heldCommands = new Set<string>();
  private guides: SimulatedGuides;
  private nextTemplate = 1;

  constructor(core: Registrar, guides: SimulatedGuides) {
    this.guides = guides;
    core.on("get_storage_path", () => guides.storageRoot);
    core.on("get_export_presets_bundle", () => {
      if (!this.bundle) throw new CoreError("Export presets not initialized.");
      return structuredClone(this.bundle);
    });
    core.on("save_export_presets_bundle", ({ bundle }) => this.save(bundle as ExportPresetsBundle));
    core.on("select_export_preset", ({ presetId }) => this.select(presetId));
    core.on("upload_pdf_template", (args) => this.upload(args));
    core.on("get_steps_for_project_ids", (args) => this.stepsFor(args));
    core.on("plugin:dialog|save", () => this.nextDialogAnswer());
    core.on("plugin:dialog|open", () => this.nextDialogAnswer());
    for (const cmd of SINGLE_EXPORT_COMMANDS) core.on(cmd, (args) => this.gate(cmd, () => this.exportOne(args)));
    core.on("bulk_export_projects", ({ req }) => this.gate("bulk_export_projects", () => this.bulk(req as Record<string, unknown>)));
  }

  // Keeps every later call of the command outstanding until answer() or fail().
  hold(cmd: string): void {
    this.heldCommands.add(cmd);
  }

  outstanding(cmd: string): number {
    return this.held.get(cmd)?.length ?? 0;
  }

  answer(cmd: string, value: unknown = null): void {
    this.take(cmd).resolve(value);
  }

  fail(cmd: string, text: string): void {
    this.take(cmd).reject(new CoreError(text));
  }

  private take(cmd: string): Held {
    const next = this.held.get(cmd)?.shift();
    if (!next) throw new Error(`No outstanding ${cmd}`);
    return next;
  }

  private gate(cmd: string, run: () => unknown): unknown {
    const value = run();
    if (!this.heldCommands.has(cmd)) return value;
    return new Promise((resolve, reject) => {
      const list = this.held.get(cmd) ?? [];
      list.push({ resolve, reject });
      this.held.set(cmd, list);
    });
  }

  private nextDialogAnswer(): unknown {
    const next = this.dialogAnswers.shift() ?? null;
    if (next instanceof Error) throw new CoreError(next.message);
    return next;
  }

  private save(bundle: ExportPresetsBundle): null {
    if (!bundle || !Array.isArray(bundle.presets)) throw new CoreError("invalid args `bundle` for command `save_export_presets_bundle`");
    for (const preset of bundle.presets) checkPresetId(preset.id);
    checkPresetId(bundle.activePresetId);
    this.bundle = structuredClone(bundle);
    return null;
  }

  private select(presetId: unknown): ExportPresetsBundle {
    checkPresetId(presetId);
    if (!this.bundle) throw new CoreError("Export presets not initialized.");
    if (!this.bundle.presets.some((p) => p.id === presetId)) throw new CoreError("Preset not found.");
    this.bundle = { presets: this.bundle.presets.map(normalised), activePresetId: presetId as string };
    return structuredClone(this.bundle);
  }

  private upload({ sourcePath }: Record<string, unknown>): string {
    if (blank(sourcePath)) throw new CoreError("Path cannot be empty.");
    const source = sourcePath as string;
    if (!this.sourceFiles.has(source)) throw new CoreError("Source file does not exist");
    const extension = (source.split(".").pop() ?? "").toLowerCase();
    const stored = `branding/export_preset_templates/template-${this.nextTemplate++}.${extension === "pdf" ? "png" : extension}`;
    this.storedTemplates.set(stored, source);
    return stored;
  }

  private stepsFor({ projectIds }: Record<string, unknown>): Record<string, unknown> {
    const answer: Record<string, unknown> = {};
    for (const id of projectIds as string[]) answer[checkGuideId(id)] = this.guides.stepsOf(id);
    return answer;
  }

  private exportOne(args: Record<string, unknown>): null {
    const id = checkGuideId(args.id);
    if (blank(args.targetPath)) throw new CoreError("Path cannot be empty.");
    if (!this.guides.guides().some((g) => g.id === id)) throw new CoreError("Project not found");
    return null;
  }

  private bulk(req: Record<string, unknown>): null {
    const ids = req.projectIds as string[];
    ids.forEach(checkGuideId);
    if (blank(req.outputDir)) throw new CoreError("Path cannot be empty.");
    if (ids.length === 0) throw new CoreError("Select at least one guide to export.");
    for (const id of ids) if (!this.guides.guides().some((g) => g.id === id)) throw new CoreError(`Guide not found: ${id}`);
    return null;
  }
}
