// The local library of the simulated core: guides and steps kept in memory
// behind the guide and step commands, answering as the core does (argument
// keys, error texts, listing order, the touch of a guide on every change).
// Tests fill it with addGuide/addStep and read it back with guides/stepsOf;
// screenshot files written by the core (masked images) land in `files`.
import type { Project } from "../../records/project";
import type { Step } from "../../records/step";
import { CoreError } from "./coreErrors";

type Handler = (args: Record<string, unknown>) => unknown;

interface Registrar {
  on(cmd: string, handler: Handler): unknown;
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

// Column order of update_step_order: every field of the record is written.
const WRITTEN_FIELDS = [
  "order_index",
  "action_type",
  "instruction_raw",
  "instruction_edited",
  "window_title",
  "process_name",
  "image_path",
  "click_x",
  "click_y",
  "is_masked",
  "description",
  "viewport_zoom",
  "viewport_x",
  "viewport_y",
] as const;

function newUuid(): string {
  const hex = Array.from({ length: 32 }, () => Math.floor(Math.random() * 16).toString(16));
  hex[12] = "4";
  hex[16] = ((parseInt(hex[16], 16) & 3) | 8).toString(16);
  const s = hex.join("");
  return `${s.slice(0, 8)}-${s.slice(8, 12)}-${s.slice(12, 16)}-${s.slice(16, 20)}-${s.slice(20)}`;
}

function checkId(value: unknown): string {
  if (typeof value !== "string" || !UUID.test(value.trim())) throw new CoreError("Invalid identifier format.");
  return value.trim();
}

function text(args: Record<string, unknown>, key: string): string {
  const value = args[key];
  if (typeof value !== "string") throw new CoreError(`invalid args \`${key}\`: expected a string`);
  return value;
}

function optionalText(args: Record<string, unknown>, key: string): string | null {
  const value = args[key];
  if (value === null || value === undefined) return null;
  if (typeof value !== "string") throw new CoreError(`invalid args \`${key}\`: expected a string or null`);
  return value;
}

function checkLocalLibrary(args: Record<string, unknown>): void {
  const id = args.libraryId;
  if (id !== undefined && id !== null && id !== "local") throw new CoreError(`Library not found: ${String(id)}`);
}

export class SimulatedGuides {
  storageRoot = "/home/ann/.local/share/com.tesmora.desktop/storage";
  machineId = "machine-1";
  displayName = "Ann";
  // Files by absolute path, as the core writes them under the storage root.
  readonly files = new Map<string, Uint8Array>();
  private projects: Project[] = [];
  // Guides whose rows the simulated core cannot read: left out of the list.
  private unreadable: { id: string; reason: string }[] = [];
  private steps: Step[] = [];
  private clock = Date.parse("2025-03-01T09:00:00Z");
  private handlers = new Map<string, Handler>();
  private core: Registrar;

  constructor(core: Registrar) {
    this.core = core;
    this.register("get_storage_path_for_id", (args) => {
      checkLocalLibrary(args);
      return this.storageRoot;
    });
    this.register("get_projects", (args) => this.listProjects(args));
    this.register("get_unreadable_projects", (args) => {
      checkLocalLibrary(args);
      return this.unreadable.map((g) => ({ ...g }));
    });
    this.register("create_project", (args) => this.createProject(args));
    this.register("update_project", (args) => this.updateProject(args));
    this.register("delete_project", (args) => this.deleteProject(args));
    this.register("get_steps", (args) => this.getSteps(args));
    this.register("insert_empty_step", (args) => this.insertEmptyStep(args));
    this.register("update_step_order", (args) => this.updateStepOrder(args));
    this.register("update_step_instruction", (args) => this.updateStep(args, { instruction_edited: text(args, "instruction") }));
    this.register("update_step_description", (args) => this.updateStep(args, { description: optionalText(args, "description") }));
    this.register("update_step_viewport", (args) => this.updateViewport(args));
    this.register("save_masked_image", (args) => this.saveMaskedImage(args));
    this.register("delete_step", (args) => this.deleteStep(args));
  }

  // A guide of the local library; fields not given take a new guide's values.
  addGuide(fields: Partial<Project> & { title: string }): Project {
    const now = this.tick();
    const guide: Project = {
      id: newUuid(),
      description: null,
      created_at: now,
      updated_at: now,
      theme_id: "default",
      library_ids: [],
      step_count: 0,
      is_synced: false,
      author_name: this.displayName,
      author_machine_id: this.machineId,
      last_author: this.displayName,
      last_machine_id: this.machineId,
      collaboration_version: 0,
      lock_machine_id: null,
      lock_display_name: null,
      lock_expires_at: null,
      ...fields,
    };
    this.projects.push(guide);
    return { ...guide };
  }

  // A guide whose row cannot be read, with the core's reason.
  addUnreadableGuide(reason: string): string {
    const id = newUuid();
    this.unreadable.push({ id, reason });
    return id;
  }

  // A step at the end of the guide unless an order_index is given.
  addStep(projectId: string, fields: Partial<Step> = {}): Step {
    const last = Math.max(0, ...this.stepsOf(projectId).map((s) => s.order_index));
    const step: Step = {
      id: newUuid(),
      project_id: projectId,
      order_index: last + 1,
      action_type: "click",
      instruction_raw: 'Click on: "OK"',
      instruction_edited: null,
      window_title: null,
      process_name: null,
      image_path: `projects/${projectId}/images/${newUuid()}.png`,
      click_x: 100,
      click_y: 100,
      is_masked: false,
      description: null,
      viewport_zoom: null,
      viewport_x: null,
      viewport_y: null,
      ...fields,
    };
    this.steps.push(step);
    return { ...step };
  }

  guides(): Project[] {
    return this.listProjects({});
  }

  stepsOf(projectId: string): Step[] {
    return this.steps
      .filter((s) => s.project_id === projectId)
      .sort((a, b) => a.order_index - b.order_index)
      .map((s) => ({ ...s }));
  }

  // Lets `after` calls of the command through, fails the next one with the
  // text, and answers normally again from then on.
  failOn(cmd: string, errorText: string, { after = 0 }: { after?: number } = {}): void {
    const handler = this.handlers.get(cmd);
    if (!handler) throw new Error(`The simulated library has no command ${cmd}`);
    let passed = 0;
    this.core.on(cmd, (args) => {
      if (passed++ < after) return handler(args);
      this.core.on(cmd, handler);
      throw new CoreError(errorText);
    });
  }

  private register(cmd: string, handler: Handler): void {
    this.handlers.set(cmd, handler);
    this.core.on(cmd, handler);
  }

  private tick(): string {
    this.clock += 1000;
    return new Date(this.clock).toISOString().replace(".000Z", "Z");
  }

  private guide(id: string): Project | undefined {
    return this.projects.find((p) => p.id === id);
  }

  private touch(projectId: string): void {
    const guide = this.guide(projectId);
    if (!guide) return;
    guide.updated_at = this.tick();
    guide.last_author = this.displayName;
    guide.last_machine_id = this.machineId;
    guide.collaboration_version = (guide.collaboration_version ?? 0) + 1;
  }

  private checkNotLocked(projectId: string): void {
    const guide = this.guide(projectId);
    if (!guide?.lock_machine_id || guide.lock_machine_id === this.machineId || !guide.lock_expires_at) return;
    if (Date.parse(guide.lock_expires_at) > Date.now()) throw new CoreError("Project is locked by another user.");
  }

  private listProjects(args: Record<string, unknown>): Project[] {
    checkLocalLibrary(args);
    return this.projects
      .map((p) => ({ ...p, step_count: this.steps.filter((s) => s.project_id === p.id).length }))
      .sort((a, b) => Date.parse(b.updated_at) - Date.parse(a.updated_at));
  }

  private createProject(args: Record<string, unknown>): Project {
    checkLocalLibrary(args);
    const title = text(args, "title");
    if (title.trim() === "") throw new CoreError("Title cannot be empty.");
    return this.addGuide({ title, description: optionalText(args, "description") });
  }

  private updateProject(args: Record<string, unknown>): null {
    checkLocalLibrary(args);
    const id = checkId(args.id);
    this.checkNotLocked(id);
    const guide = this.guide(id);
    if (guide) {
      guide.title = text(args, "title");
      guide.description = optionalText(args, "description");
      this.touch(id);
    }
    return null;
  }

  private deleteProject(args: Record<string, unknown>): null {
    checkLocalLibrary(args);
    const id = checkId(args.id);
    this.checkNotLocked(id);
    this.unreadable = this.unreadable.filter((g) => g.id !== id);
    this.projects = this.projects.filter((p) => p.id !== id);
    this.steps = this.steps.filter((s) => s.project_id !== id);
    return null;
  }

  private getSteps(args: Record<string, unknown>): Step[] {
    checkLocalLibrary(args);
    return this.stepsOf(checkId(args.projectId));
  }

  private insertEmptyStep(args: Record<string, unknown>): Step {
    checkLocalLibrary(args);
    const projectId = checkId(args.projectId);
    const orderIndex = args.orderIndex;
    if (typeof orderIndex !== "number" || !Number.isInteger(orderIndex)) {
      throw new CoreError("invalid args `orderIndex`: expected an integer");
    }
    const actionType = text(args, "actionType");
    this.checkNotLocked(projectId);
    for (const step of this.steps) {
      if (step.project_id === projectId && step.order_index >= orderIndex) step.order_index += 1;
    }
    const raw = actionType === "information" ? "New information" : actionType === "step" ? "New step" : `New ${actionType}`;
    const step = this.addStep(projectId, {
      order_index: orderIndex,
      action_type: actionType,
      instruction_raw: raw,
      image_path: "NONE",
      click_x: null,
      click_y: null,
    });
    this.touch(projectId);
    return step;
  }

  // All rows or none: a record that cannot be written leaves every row as it was.
  private updateStepOrder(args: Record<string, unknown>): null {
    checkLocalLibrary(args);
    const list = args.steps;
    if (!Array.isArray(list)) throw new CoreError("invalid args `steps`: expected an array");
    if (list.length === 0) return null;
    const records = list as Step[];
    checkId(records[0].project_id);
    for (const record of records) {
      checkId(record.id);
      this.checkNotLocked(record.project_id);
    }
    for (const record of records) {
      const row = this.steps.find((s) => s.id === record.id);
      if (!row) continue;
      const written = row as Record<string, unknown>;
      for (const field of WRITTEN_FIELDS) written[field] = record[field] ?? null;
      row.is_masked = record.is_masked === true;
      this.touch(row.project_id);
    }
    return null;
  }

  private updateStep(args: Record<string, unknown>, fields: Partial<Step>): null {
    checkLocalLibrary(args);
    const id = checkId(args.id);
    const projectId = checkId(args.projectId);
    this.checkNotLocked(projectId);
    const row = this.steps.find((s) => s.id === id);
    if (row) Object.assign(row, fields);
    this.touch(projectId);
    return null;
  }

  private updateViewport(args: Record<string, unknown>): null {
    const { zoom, x, y } = args;
    if (typeof zoom !== "number" || !Number.isInteger(x) || !Number.isInteger(y)) {
      throw new CoreError("invalid args: zoom must be a number, x and y whole numbers");
    }
    return this.updateStep(args, { viewport_zoom: zoom, viewport_x: x as number, viewport_y: y as number });
  }

  // The file is replaced before the step is marked masked.
  private saveMaskedImage(args: Record<string, unknown>): null {
    checkLocalLibrary(args);
    checkId(args.id);
    this.checkNotLocked(checkId(args.projectId));
    const encoded = text(args, "base64Image");
    const row = this.steps.find((s) => s.id === (args.id as string).trim());
    if (!row) throw new CoreError("Step not found");
    let bytes: Uint8Array;
    try {
      bytes = Uint8Array.from(atob(encoded.slice(encoded.indexOf(",") + 1)), (c) => c.charCodeAt(0));
    } catch {
      throw new CoreError("Invalid symbol or padding in the Base64 text");
    }
    this.files.set(`${this.storageRoot.replace(/\/+$/, "")}/${row.image_path.replace(/^\/+/, "")}`, bytes);
    return this.updateStep(args, { is_masked: true });
  }

  private deleteStep(args: Record<string, unknown>): null {
    checkLocalLibrary(args);
    const id = checkId(args.id);
    const projectId = checkId(args.projectId);
    this.checkNotLocked(projectId);
    this.steps = this.steps.filter((s) => s.id !== id);
    this.touch(projectId);
    return null;
  }
}
