// The page's single holder of the team libraries: the registered libraries,
// the display name teammates see, the three notification flags, each
// library's shared guides with their availability, and the operations that
// publish, move and lock shared guides. While started it keeps the shared
// lists current from the core's event and a poll, and announces what
// teammates changed. It calls the core directly (not through the retry
// wrapper).
import { createStore } from "zustand/vanilla";
import { invoke, listenWhileMounted } from "../bridge/bridge";
import { errorText } from "../ipc/errorText";
import type { CollaborationInput, EditsSetAsideInput } from "../notifications/notificationList";
import type { Project } from "../records/project";
import { compareSharedLists, DELETE_DEBOUNCE_MS } from "./sharedChanges";

// How long a move or deletion made here counts as this page's own.
const OWN_CHANGE_MS = 60_000;
const POLL_MS = 1000;

export interface TeamLibrary {
  id: string;
  name: string;
  path: string;
}

export interface GuideAvailability {
  project_id: string;
  available: boolean;
  reason?: string;
  cache_version?: number;
  disk_version?: number;
  // With content_damaged: the file that does not read, in the team folder.
  damaged_file?: string;
  // This machine's edits of the guide wait to be published.
  unpublished?: boolean;
}

export interface TeamFolderStatus {
  path: string;
  exists: boolean;
}

// How an edit-lock request ended: held, refused because another machine
// holds a live lock, or failed (the folder or network was not there).
export type LockAnswer = { status: "granted" } | { status: "refused" } | { status: "failed"; error: string };

export interface Collaboration {
  libraries: TeamLibrary[];
  displayName: string;
  initialDisplayName: string;
  machineId: string;
  notifyShared: boolean;
  notifyUpdated: boolean;
  notifyDeleted: boolean;
  remoteGuides: Record<string, Project[]>;
  // Per library, per guide.
  availability: Record<string, Record<string, GuideAvailability>>;
  setDisplayName: (name: string) => Promise<void>;
  setNotifyShared: (value: boolean) => Promise<void>;
  setNotifyUpdated: (value: boolean) => Promise<void>;
  setNotifyDeleted: (value: boolean) => Promise<void>;
  refresh: () => Promise<void>;
  isSharedGuideCloudReady: (libraryId: string, guideId: string) => boolean;
  getSharedGuideAvailability: (libraryId: string, guideId: string) => GuideAvailability | undefined;
  checkTeamLibraryFolder: (libraryId: string) => Promise<TeamFolderStatus>;
  moveToLibrary: (libraryId: string, guideId: string, options?: { createMissingFolder?: boolean }) => Promise<true>;
  moveToLocal: (libraryId: string, guideId: string) => Promise<true>;
  // This page is about to move or delete the guide in the library: the
  // change is its own and is not announced to it.
  noteOwnChange: (libraryId: string, guideId: string) => void;
  acquireLock: (libraryId: string, guideId: string) => Promise<boolean>;
  // The same request, telling a refusal from a failure.
  requestLock: (libraryId: string, guideId: string) => Promise<LockAnswer>;
  releaseLock: (libraryId: string, guideId: string) => Promise<void>;
  abandonLock: (libraryId: string, guideId: string) => Promise<void>;
}

// What the store tells the rest of the page.
export interface CollaborationOutlets {
  appendCollaborationUpdate: (input: CollaborationInput) => void;
  appendEditsSetAside: (input: EditsSetAsideInput) => void;
  showToast: (message: string, kind: "warning", durationMs: number) => void;
}

export interface CollaborationStore extends Collaboration {
  // Loads everything, listens to the core and polls; answers the function
  // that stops all of it. Nothing changes the state once stopped.
  start: () => () => void;
}

interface CollaborationSettings {
  libraries?: unknown;
  display_name?: unknown;
  initial_display_name?: unknown;
  notify_shared?: unknown;
  notify_updated?: unknown;
  notify_deleted?: unknown;
  machine_id?: unknown;
}

const textOr = (value: unknown, fallback: string) => (typeof value === "string" ? value : fallback);
const flagOr = (value: unknown, fallback: boolean) => (typeof value === "boolean" ? value : fallback);

function setAsideNotice(payload: unknown) {
  if (payload === null || typeof payload !== "object") return null;
  const p = payload as Record<string, unknown>;
  const text = (v: unknown) => (typeof v === "string" ? v : "");
  const notice = {
    libraryId: text(p.libraryId),
    projectId: text(p.projectId),
    projectTitle: text(p.title),
    message: text(p.message),
    ...(p.restorable === false ? { restorable: false as const } : {}),
  };
  return notice.libraryId && notice.projectId && notice.message ? notice : null;
}

type Flag = "notifyShared" | "notifyUpdated" | "notifyDeleted";

const FLAG_SETTINGS: Record<Flag, { key: string; failure: string }> = {
  notifyShared: { key: "collaboration_notify_shared", failure: "Failed to update notify shared setting:" },
  notifyUpdated: { key: "collaboration_notify_updated", failure: "Failed to update notify updated setting:" },
  notifyDeleted: { key: "collaboration_notify_deleted", failure: "Failed to update notify deleted setting:" },
};

// A list answer: a plain list, or {version, <field>} with the list when it
// changed since the version asked with and {version} alone when it did
// not. None when the answer is neither.
function versionedList(answer: unknown, field: string): { version?: string; list?: unknown[] } | null {
  if (Array.isArray(answer)) return { list: answer };
  if (answer === null || typeof answer !== "object") return null;
  const record = answer as Record<string, unknown>;
  if (typeof record.version !== "string") return null;
  const list = record[field];
  if (list === undefined) return { version: record.version };
  return Array.isArray(list) ? { version: record.version, list } : null;
}

// Runs `work` after the previous work of the same key has ended (a failure
// included); answers what `work` answers.
function queued<T>(queues: Map<string, Promise<unknown>>, key: string, work: () => Promise<T>): Promise<T> {
  const previous = queues.get(key) ?? Promise.resolve();
  const run = previous.then(work, work);
  const tail = run.catch(() => {});
  queues.set(key, tail);
  void tail.then(() => {
    if (queues.get(key) === tail) queues.delete(key);
  });
  return run;
}

// `outlets` is read at each use, so the caller may hand on whatever its
// providers give now.
export function createCollaborationStore(outlets: () => CollaborationOutlets) {
  return createStore<CollaborationStore>()((set, get, api) => {
    let running = false;
    const baseline = new Map<string, Project[]>();
    const pendingDeletions = new Map<string, ReturnType<typeof setTimeout>>();
    // Guides this page moved or deleted in a library in the last minute, by
    // "<library>:<guide>": the lists that show the change announce nothing.
    const actedHere = new Map<string, ReturnType<typeof setTimeout>>();
    const refreshQueues = new Map<string, Promise<unknown>>();
    const acquireQueues = new Map<string, Promise<unknown>>();
    // What was last shown per library: the poll answers the same list every
    // second, and an unchanged answer must not redraw every screen.
    let shownLists = new Map<string, string>();
    const shownAvailability = new Map<string, string>();

    const noteOwnChange = (libraryId: string, guideId: string) => {
      const key = `${libraryId}:${guideId}`;
      clearTimeout(actedHere.get(key));
      actedHere.set(key, setTimeout(() => actedHere.delete(key), OWN_CHANGE_MS));
    };

    // The poll hands back the version of what it shows (see versionedList):
    // while nothing changed, the core answers that version alone.
    const listVersions = new Map<string, string>();
    const availabilityVersions = new Map<string, string>();

    const loadAvailability = async (libraryId: string, versioned = false) => {
      try {
        const args = versioned ? { libraryId, sinceVersion: availabilityVersions.get(libraryId) ?? "" } : { libraryId };
        const answer = versionedList(await invoke("get_shared_guide_availability", args), "availability");
        if (!answer || !running) return;
        if (answer.version === undefined) availabilityVersions.delete(libraryId);
        else availabilityVersions.set(libraryId, answer.version);
        if (!answer.list) return;
        const text = JSON.stringify(answer.list);
        if (shownAvailability.get(libraryId) === text) return;
        shownAvailability.set(libraryId, text);
        const byGuide: Record<string, GuideAvailability> = {};
        for (const record of answer.list as GuideAvailability[]) byGuide[record.project_id] = record;
        set((old) => ({ availability: { ...old.availability, [libraryId]: byGuide } }));
      } catch (error) {
        console.error(`Failed to load guide availability for library ${libraryId}:`, error);
      }
    };

    const refresh = async () => {
      let settings: CollaborationSettings;
      try {
        settings = await invoke("get_collaboration_settings");
      } catch (error) {
        console.error("Failed to load collaboration settings:", error);
        return;
      }
      if (!running) return;
      if (settings === null || typeof settings !== "object" || Array.isArray(settings)) {
        console.error("Invalid collaboration settings response:", settings);
        return;
      }
      const registered = Array.isArray(settings.libraries) ? (settings.libraries as TeamLibrary[]) : [];
      set((old) => ({
        libraries: registered,
        displayName: textOr(settings.display_name, ""),
        initialDisplayName: textOr(settings.initial_display_name, ""),
        machineId: textOr(settings.machine_id, ""),
        notifyShared: flagOr(settings.notify_shared, old.notifyShared),
        notifyUpdated: flagOr(settings.notify_updated, old.notifyUpdated),
        notifyDeleted: flagOr(settings.notify_deleted, old.notifyDeleted),
      }));
      const lists = new Map<string, Project[]>();
      for (const library of registered) {
        try {
          const list = await invoke("get_projects", { libraryId: library.id });
          await loadAvailability(library.id);
          lists.set(library.id, Array.isArray(list) ? list : []);
        } catch (error) {
          console.error(`Failed to load guides for library ${library.name}:`, error);
        }
      }
      if (!running) return;
      baseline.clear();
      listVersions.clear();
      for (const [id, list] of lists) baseline.set(id, list);
      shownLists = new Map([...lists].map(([id, list]) => [id, JSON.stringify(list)]));
      set({ remoteGuides: Object.fromEntries(lists) });
    };

    const startDeletionTimer = (libraryId: string, guide: Project, libraryName: string) => {
      const key = `${libraryId}:${guide.id}`;
      clearTimeout(pendingDeletions.get(key));
      pendingDeletions.set(
        key,
        setTimeout(() => {
          pendingDeletions.delete(key);
          if (!running || !get().notifyDeleted) return;
          // A deletion leaves no record of who made it: the guide's last
          // author is not named as if they had.
          outlets().appendCollaborationUpdate({ projectTitle: guide.title, libraryName, action: "deleted" });
        }, DELETE_DEBOUNCE_MS),
      );
    };

    // A refresh that notifies compares with the list it last compared and
    // moves that baseline on; one that does not (the poll, after a release)
    // leaves the baseline alone, so the next notifying refresh still sees
    // every change since.
    const refreshLibrary = (libraryId: string, notify = true) =>
      queued(refreshQueues, libraryId, async () => {
        try {
          // The poll asks by version; a notifying refresh reads the whole list.
          const args = notify ? { libraryId } : { libraryId, sinceVersion: listVersions.get(libraryId) ?? "" };
          const answer = versionedList(await invoke("get_projects", args), "projects");
          await loadAvailability(libraryId, !notify);
          if (!running) return;
          if (answer?.version === undefined) listVersions.delete(libraryId);
          else listVersions.set(libraryId, answer.version);
          if (answer && !answer.list) return;
          const next = (answer?.list ?? []) as Project[];
          const previous = baseline.get(libraryId);
          if (notify && previous) {
            const state = get();
            const library = state.libraries.find((l) => l.id === libraryId);
            const libraryName = library ? library.name : "Library";
            const changes = compareSharedLists(previous, next, {
              libraryName,
              machineId: state.machineId,
              flags: { notifyShared: state.notifyShared, notifyUpdated: state.notifyUpdated },
              pendingDeletion: (guideId) => pendingDeletions.has(`${libraryId}:${guideId}`),
              actedHere: (guideId) => actedHere.has(`${libraryId}:${guideId}`),
            });
            for (const guideId of changes.cancelDeletion) {
              const key = `${libraryId}:${guideId}`;
              clearTimeout(pendingDeletions.get(key));
              pendingDeletions.delete(key);
            }
            for (const input of changes.notify) outlets().appendCollaborationUpdate(input);
            for (const guide of changes.startDeletion) startDeletionTimer(libraryId, guide, libraryName);
          }
          if (notify || !previous) baseline.set(libraryId, next);
          const text = JSON.stringify(next);
          if (shownLists.get(libraryId) !== text) {
            shownLists.set(libraryId, text);
            set((old) => ({ remoteGuides: { ...old.remoteGuides, [libraryId]: next } }));
          }
        } catch (error) {
          console.error(`Failed to refresh guides for library ${libraryId}:`, error);
        }
      });

    // The poll: every registered library each second, without notifying. A
    // library whose refresh is still running skips the tick.
    const pollLibraries = (libraries: TeamLibrary[]) => {
      if (libraries.length === 0) return () => {};
      const ids = libraries.map((l) => l.id);
      const timer = setInterval(() => {
        for (const id of ids) if (!refreshQueues.has(id)) void refreshLibrary(id, false);
      }, POLL_MS);
      return () => clearInterval(timer);
    };

    const start = () => {
      running = true;
      void refresh();
      const stopRegistry = listenWhileMounted("collaboration_registry_updated", (payload) => {
        if (typeof payload === "string" && payload !== "") void refreshLibrary(payload, true);
      });
      // Edits that could not be published: told at once, and kept as a
      // notice from which they can be restored.
      const stopSetAside = listenWhileMounted("collaboration_edits_set_aside", (payload) => {
        const notice = setAsideNotice(payload);
        if (!notice || !running) return;
        outlets().showToast(notice.message, "warning", 0);
        outlets().appendEditsSetAside(notice);
      });
      const idsOf = (libraries: TeamLibrary[]) => libraries.map((l) => l.id).join("\n");
      let stopPoll = pollLibraries(get().libraries);
      const stopFollowing = api.subscribe((state, previous) => {
        if (idsOf(state.libraries) === idsOf(previous.libraries)) return;
        stopPoll();
        stopPoll = pollLibraries(state.libraries);
      });
      return () => {
        running = false;
        stopRegistry();
        stopSetAside();
        stopFollowing();
        stopPoll();
        for (const timer of [...pendingDeletions.values(), ...actedHere.values()]) clearTimeout(timer);
        pendingDeletions.clear();
        actedHere.clear();
      };
    };

    // Written first; the flag changes only once the write succeeded.
    const setFlag = (flag: Flag) => async (value: boolean) => {
      const { key, failure } = FLAG_SETTINGS[flag];
      try {
        await invoke("set_setting", { key, value: value ? "true" : "false" });
      } catch (error) {
        console.error(failure, error);
        throw error;
      }
      if (running) set({ [flag]: value });
    };

    const requestLock = (libraryId: string, guideId: string) =>
      queued<LockAnswer>(acquireQueues, `${libraryId}:${guideId}`, async () => {
        try {
          const granted = await invoke("acquire_edit_lock", { libraryId, projectId: guideId });
          return granted === true ? { status: "granted" } : { status: "refused" };
        } catch (error) {
          console.error("Failed to acquire lock:", error);
          return { status: "failed", error: errorText(error) };
        }
      });

    return {
      libraries: [],
      displayName: "",
      initialDisplayName: "",
      machineId: "",
      notifyShared: true,
      notifyUpdated: true,
      notifyDeleted: true,
      remoteGuides: {},
      availability: {},
      start,
      refresh,
      noteOwnChange,
      requestLock,
      setNotifyShared: setFlag("notifyShared"),
      setNotifyUpdated: setFlag("notifyUpdated"),
      setNotifyDeleted: setFlag("notifyDeleted"),
      setDisplayName: async (name) => {
        try {
          const stored = await invoke("set_collaboration_display_name", { name });
          if (running && typeof stored === "string") set({ displayName: stored });
        } catch (error) {
          console.error("Failed to update display name:", error);
          throw error;
        }
      },
      isSharedGuideCloudReady: (libraryId, guideId) => get().availability[libraryId]?.[guideId]?.available === true,
      getSharedGuideAvailability: (libraryId, guideId) => get().availability[libraryId]?.[guideId],
      checkTeamLibraryFolder: (libraryId) => invoke("check_team_library_folder", { libraryId }),
      moveToLibrary: async (libraryId, guideId, options = {}) => {
        noteOwnChange(libraryId, guideId);
        try {
          await invoke("move_to_library", { libraryId, projectId: guideId, createMissingFolder: options.createMissingFolder === true });
          return true;
        } catch (error) {
          console.error("Failed to move guide to library:", error);
          throw error;
        }
      },
      moveToLocal: async (libraryId, guideId) => {
        noteOwnChange(libraryId, guideId);
        try {
          await invoke("move_to_local", { libraryId, projectId: guideId });
          return true;
        } catch (error) {
          console.error("Failed to move guide to local:", error);
          throw error;
        }
      },
      acquireLock: async (libraryId, guideId) => (await requestLock(libraryId, guideId)).status === "granted",
      releaseLock: async (libraryId, guideId) => {
        try {
          await invoke("release_edit_lock", { libraryId, projectId: guideId });
        } catch (error) {
          console.error("Failed to release lock:", error);
          return;
        }
        await refreshLibrary(libraryId, false);
      },
      abandonLock: async (libraryId, guideId) => {
        try {
          await invoke("abandon_edit_lock", { libraryId, projectId: guideId });
        } catch (error) {
          console.error("Failed to abandon lock:", error);
          return;
        }
        await refreshLibrary(libraryId, false);
      },
    };
  });
}
