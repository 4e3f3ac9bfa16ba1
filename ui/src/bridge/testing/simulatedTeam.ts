// The team-library commands of the simulated core: the registry, each
// library's shared guides, their availability and the edit locks.
import { CoreError } from "./coreErrors";
import type { Handler } from "./simulatedCore";
import type { SimulatedGuides } from "./simulatedGuides";
import type { Project } from "../../records/project";

interface Host {
  on(cmd: string, handler: Handler): unknown;
  handlerOf(cmd: string): Handler | undefined;
  emit(event: string, payload: unknown): void;
  readonly settings: Map<string, string>;
}

export interface SimulatedLibrary {
  id: string;
  name: string;
  path: string;
}

let nextLibrary = 1;

export class SimulatedTeam {
  readonly libraries: SimulatedLibrary[] = [];
  readonly guidesOf = new Map<string, Project[]>();
  // Guide ids whose availability answers false, with their reason.
  readonly unavailable = new Map<string, string>();
  // Guide ids whose edits on this machine wait to be published.
  readonly unpublished = new Set<string>();
  // The answer of the next acquire_edit_lock calls: true, false, or an error text.
  lockAnswers: (boolean | string)[] = [];
  displayName: string | null = null;
  private guides: SimulatedGuides;
  // The version of each list as last answered, as the core names them: a
  // new one whenever the list differs from the one last answered.
  private listVersions = new Map<string, { version: string; text: string }>();
  private nextVersion = 1;
  // Answers asked with the version of the list shown are counted here.
  readonly unchangedAnswers: string[] = [];

  private versioned(key: string, list: unknown[], field: string, since: unknown) {
    if (since === undefined) return list;
    const text = JSON.stringify(list);
    let known = this.listVersions.get(key);
    if (!known || known.text !== text) {
      known = { version: `v${this.nextVersion++}`, text };
      this.listVersions.set(key, known);
    }
    if (since === known.version) {
      this.unchangedAnswers.push(key);
      return { version: known.version };
    }
    return { version: known.version, [field]: list };
  }

  constructor(host: Host, guides: SimulatedGuides) {
    this.guides = guides;
    const localProjects = host.handlerOf("get_projects")!;
    let localDelete: Handler = () => null;
    host.on("get_projects", (args) => {
      const id = args.libraryId;
      if (id === undefined || id === null || id === "local") return localProjects(args);
      return this.versioned(`get_projects ${String(id)}`, structuredClone(this.library(id as string).guides), "projects", args.sinceVersion);
    });
    for (const cmd of ["get_steps", "get_storage_path_for_id"]) {
      const local = host.handlerOf(cmd)!;
      host.on(cmd, (args) => {
        const id = args.libraryId;
        if (id === undefined || id === null || id === "local") return local(args);
        this.library(String(id));
        return cmd === "get_steps" ? [] : `/home/ann/.local/share/com.tesmora.desktop/team/${String(id)}`;
      });
    }
    host.on("get_collaboration_settings", () => ({
      libraries: structuredClone(this.libraries),
      display_name: this.displayName ?? guides.displayName,
      initial_display_name: guides.displayName,
      notify_shared: (host.settings.get("collaboration_notify_shared") ?? "true") === "true",
      notify_updated: (host.settings.get("collaboration_notify_updated") ?? "true") === "true",
      notify_deleted: (host.settings.get("collaboration_notify_deleted") ?? "true") === "true",
      machine_id: guides.machineId,
    }));
    host.on("set_collaboration_display_name", ({ name }) => {
      const trimmed = String(name ?? "").trim();
      this.displayName = trimmed === "" ? guides.displayName : trimmed;
      return this.displayName;
    });
    host.on("add_collaboration_library", ({ name, path }) => this.addLibrary(String(name), String(path)));
    host.on("remove_collaboration_library", ({ id }) => {
      const index = this.libraries.findIndex((l) => l.id === id);
      if (index >= 0) this.libraries.splice(index, 1);
      return null;
    });
    host.on("check_team_library_folder", ({ libraryId }) => {
      const { library } = this.library(String(libraryId));
      return { path: library.path, exists: !library.path.startsWith("/missing") };
    });
    localDelete = host.handlerOf("delete_project")!;
    host.on("delete_project", (args) => {
      const id = args.libraryId;
      if (id === undefined || id === null || id === "local") return localDelete(args);
      const { guides: shared } = this.library(String(id));
      const index = shared.findIndex((g) => g.id === args.id);
      if (index < 0) throw new CoreError("Project not found");
      shared.splice(index, 1);
      return null;
    });
    host.on("get_shared_guide_availability", ({ libraryId, sinceVersion }) =>
      this.versioned(
        `get_shared_guide_availability ${String(libraryId)}`,
        this.library(String(libraryId)).guides.map((g) => {
          const reason = this.unavailable.get(g.id);
          const row = reason
            ? { project_id: g.id, available: false, reason, cache_version: g.collaboration_version ?? 0 }
            : { project_id: g.id, available: true, cache_version: g.collaboration_version ?? 0, disk_version: g.collaboration_version ?? 0 };
          return this.unpublished.has(g.id) ? { ...row, unpublished: true } : row;
        }),
        "availability",
        sinceVersion,
      ),
    );
    host.on("acquire_edit_lock", ({ libraryId }) => {
      this.library(String(libraryId));
      const answer = this.lockAnswers.length > 0 ? this.lockAnswers.shift()! : true;
      if (typeof answer === "string") throw new CoreError(answer);
      return answer;
    });
    host.on("release_edit_lock", ({ libraryId }) => {
      this.library(String(libraryId));
      return null;
    });
    host.on("abandon_edit_lock", ({ libraryId }) => {
      this.library(String(libraryId));
      return null;
    });
    host.on("move_to_library", ({ libraryId, projectId, createMissingFolder }) => {
      const { library, guides: shared } = this.library(String(libraryId));
      if (library.path.startsWith("/missing") && createMissingFolder !== true) throw new CoreError(`LIBRARY_FOLDER_MISSING|${library.path}`);
      const guide = this.guides.guides().find((g) => g.id === projectId);
      if (!guide) throw new CoreError("Project not found");
      if (library.path.startsWith("/missing")) library.path = library.path.replace("/missing", "/created");
      localDelete({ id: projectId, libraryId: "local" });
      shared.push({ ...guide, library_ids: [library.id] });
      return null;
    });
    host.on("move_to_local", ({ libraryId, projectId }) => {
      const { guides: shared } = this.library(String(libraryId));
      const index = shared.findIndex((g) => g.id === projectId);
      if (index < 0) throw new CoreError("Project not found");
      const [guide] = shared.splice(index, 1);
      this.guides.addGuide({ ...guide, libraryId: undefined });
      return null;
    });
  }

  addLibrary(name: string, path: string): SimulatedLibrary {
    if (this.libraries.some((l) => l.path === path)) throw new CoreError("This folder is already connected as a team library.");
    const library = { id: `00000000-0000-4000-9000-${String(nextLibrary++).padStart(12, "0")}`, name, path };
    this.libraries.push(library);
    this.guidesOf.set(library.id, []);
    return structuredClone(library);
  }

  // A teammate's (or this machine's) guide in a library.
  addShared(libraryId: string, fields: Partial<Project> & { title: string }): Project {
    const guide: Project = {
      id: crypto.randomUUID(),
      description: null,
      updated_at: new Date().toISOString(),
      library_ids: [libraryId],
      step_count: 0,
      is_synced: true,
      author_name: "Bram",
      author_machine_id: "machine-2",
      last_author: "Bram",
      last_machine_id: "machine-2",
      collaboration_version: 1,
      lock_machine_id: null,
      lock_display_name: null,
      lock_expires_at: null,
      ...fields,
    };
    this.library(libraryId).guides.push(guide);
    return guide;
  }

  private library(id: string): { library: SimulatedLibrary; guides: Project[] } {
    const library = this.libraries.find((l) => l.id === id);
    if (!library) throw new CoreError(`Library not found: ${id}`);
    return { library, guides: this.guidesOf.get(id)! };
  }
}
