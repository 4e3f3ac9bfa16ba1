// Creating, retitling and deleting guides of the local library, one or the
// selection, each behind its dialog. Keys of shared rows carry their library,
// which a bulk delete passes on.
import { useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { invoke } from "../bridge/bridge";
import { describeError, errorText } from "../ipc/errorText";
import { invokeWithRetry } from "../ipc/invokeWithRetry";
import { linkifyPlainText } from "../links/linkifyPlainText";
import type { Project } from "../records/project";
import { useToast } from "../toasts/ToastProvider";
import type { ForeignLockOf } from "./foreignLock";
import type { GuideDetails } from "./GuideDetailsDialog";
import { withoutKeys, type GuideSelection } from "./guideSelection";
import { decodeSelectionKey, type DashboardTab } from "./selectionKeys";
import type { LocalGuides } from "./useLocalGuides";

interface GuideActionsInput {
  tab: DashboardTab;
  local: LocalGuides;
  lockOf: ForeignLockOf;
  selection: GuideSelection;
  setSelection: (update: (selection: GuideSelection) => GuideSelection) => void;
  refreshTeamLibraries: () => void;
  onSelectProject: (guide: Project) => void;
}

const NO_DETAILS: GuideDetails = { title: "", description: "" };

// Both texts as stored: trimmed, with typed links written as Markdown links.
function storedDetails(details: GuideDetails): { title: string; description: string | null } {
  const description = linkifyPlainText(details.description.trim());
  return { title: linkifyPlainText(details.title.trim()), description: description === "" ? null : description };
}

export function useGuideActions({ tab, local, lockOf, selection, setSelection, refreshTeamLibraries, onSelectProject }: GuideActionsInput) {
  const { t } = useTranslation();
  const { showToast } = useToast();
  const [creating, setCreating] = useState(false);
  const [newDetails, setNewDetails] = useState<GuideDetails>(NO_DETAILS);
  const [editing, setEditing] = useState<{ guide: Project; details: GuideDetails } | null>(null);
  const [deleting, setDeleting] = useState<Project | null>(null);
  const [bulkDeleting, setBulkDeleting] = useState(false);
  // One create_project at a time: a second Enter or click before the answer
  // would make a second guide.
  const createPending = useRef(false);

  // True (and a warning shown) when a teammate holds the guide's lock.
  const refusedByLock = (guide: Project | string): boolean => {
    const lock = lockOf(guide);
    if (lock) showToast(t("settings.collaboration.lockedBy", { name: lock.display_name }), "warning");
    return lock !== null;
  };

  const createGuide = async () => {
    if (createPending.current) return;
    if (newDetails.title.trim() === "") {
      showToast(t("dashboard.titleRequired"), "warning");
      return;
    }
    createPending.current = true;
    try {
      const guide = await invokeWithRetry(() => invoke("create_project", { ...storedDetails(newDetails), libraryId: "local" }));
      local.setGuides((guides) => [guide, ...guides]);
      setCreating(false);
      setNewDetails(NO_DETAILS);
      onSelectProject(guide);
    } catch (error) {
      console.error("Failed to create project:", error);
    } finally {
      createPending.current = false;
    }
  };

  const startEdit = (guide: Project) => {
    if (refusedByLock(guide)) return;
    setEditing({ guide, details: { title: guide.title, description: guide.description ?? "" } });
  };

  const saveEdit = async () => {
    if (!editing) return;
    if (editing.details.title.trim() === "") {
      showToast(t("dashboard.titleRequired"), "warning");
      return;
    }
    if (refusedByLock(editing.guide)) {
      setEditing(null);
      return;
    }
    const { id } = editing.guide;
    const details = storedDetails(editing.details);
    try {
      await invokeWithRetry(() => invoke("update_project", { id, ...details, libraryId: "local" }));
      local.setGuides((guides) => guides.map((g) => (g.id === id ? { ...g, ...details } : g)));
      setEditing(null);
    } catch (error) {
      console.error("Failed to update project:", error);
    }
  };

  const askDelete = (guide: Project) => {
    if (!refusedByLock(guide)) setDeleting(guide);
  };

  const confirmDelete = async () => {
    if (!deleting) return;
    if (refusedByLock(deleting)) {
      setDeleting(null);
      return;
    }
    const { id } = deleting;
    try {
      await invokeWithRetry(() => invoke("delete_project", { id, libraryId: "local" }));
      local.setGuides((guides) => guides.filter((g) => g.id !== id));
      setSelection((s) => withoutKeys(s, [id]));
      setDeleting(null);
      refreshTeamLibraries();
    } catch (error) {
      console.error("Failed to delete project:", error);
    }
  };

  const confirmBulkDelete = async () => {
    const decoded = [...selection.selected].map((key) => decodeSelectionKey(tab, key));
    if (decoded.length === 0) {
      setBulkDeleting(false);
      return;
    }
    const locked = decoded.filter((d) => lockOf(d.projectId) !== null).length;
    if (locked > 0) {
      showToast(t("settings.collaboration.bulkActionLockedError", { count: locked }), "warning");
      setBulkDeleting(false);
      return;
    }
    const clear = () => {
      setSelection((s) => ({ ...s, selected: new Set(), anchor: null }));
      setBulkDeleting(false);
    };
    try {
      for (const { projectId, libraryId } of decoded) {
        await invokeWithRetry(() => invoke("delete_project", { id: projectId, libraryId: libraryId ?? "local" }));
      }
    } catch (error) {
      console.error("Failed to delete guides:", error);
      if (tab === "collaborative") refreshTeamLibraries();
      else await reloadOnce(local);
      clear();
      showToast(t("dashboard.bulkDeleteFailed", { message: describeError(errorText(error), t) }), "error");
      return;
    }
    if (tab === "collaborative") {
      showToast(t("settings.collaboration.unshareSuccess"), "success");
    } else {
      const gone = new Set(decoded.map((d) => d.projectId));
      local.setGuides((guides) => guides.filter((g) => !gone.has(g.id)));
    }
    refreshTeamLibraries();
    clear();
  };

  return {
    create: {
      open: creating,
      details: newDetails,
      setDetails: setNewDetails,
      start: () => setCreating(true),
      cancel: () => setCreating(false),
      submit: createGuide,
    },
    edit: {
      guide: editing?.guide ?? null,
      details: editing?.details ?? NO_DETAILS,
      setDetails: (details: GuideDetails) => setEditing((e) => (e ? { ...e, details } : e)),
      start: startEdit,
      cancel: () => setEditing(null),
      submit: saveEdit,
    },
    remove: { guide: deleting, ask: askDelete, cancel: () => setDeleting(null), confirm: confirmDelete },
    bulkRemove: { open: bulkDeleting, ask: () => setBulkDeleting(true), cancel: () => setBulkDeleting(false), confirm: confirmBulkDelete },
    refusedByLock,
  };
}

// After a failed bulk delete: one more listing, whose own failure keeps the list.
async function reloadOnce(local: LocalGuides): Promise<void> {
  try {
    const list = await invokeWithRetry(() => invoke("get_projects", { libraryId: "local" }));
    if (Array.isArray(list)) local.setGuides(() => list);
  } catch {
    // The list on screen stays as it was.
  }
}
