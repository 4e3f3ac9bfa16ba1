// The dashboard's actions between the local library and team libraries:
// publishing guides (one from its row's menu, or the selection), the
// confirmation that creates a missing team folder, moving shared guides back
// (one or the selection), deleting a shared guide from its library and
// unsharing a published guide.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { invoke } from "../bridge/bridge";
import type { Collaboration } from "../collaboration/CollaborationProvider";
import { invokeWithRetry } from "../ipc/invokeWithRetry";
import type { Project } from "../records/project";
import { useToast } from "../toasts/ToastProvider";
import type { ForeignLockOf } from "./foreignLock";
import type { GuideSelection } from "./guideSelection";
import { decodeSelectionKey, type DashboardTab } from "./selectionKeys";

export type PublishResult = { succeeded: number; failed: number } | "pending_confirm";

interface PendingPublish {
  libraryId: string;
  projectIds: string[];
  libraryName: string;
  folderPath: string;
}

interface LibraryActionsInput {
  tab: DashboardTab;
  team: Collaboration;
  localGuides: Project[];
  lockOf: ForeignLockOf;
  // True (and a warning shown) when a teammate holds the guide's lock.
  refusedByLock: (guide: Project | string) => boolean;
  selection: GuideSelection;
  clearSelection: () => void;
  reloadLocal: () => void;
}

export function useLibraryActions({ tab, team, localGuides, lockOf, refusedByLock, selection, clearSelection, reloadLocal }: LibraryActionsInput) {
  const { t } = useTranslation();
  const { showToast } = useToast();
  const [pending, setPending] = useState<PendingPublish | null>(null);
  const [bulkPublishOpen, setBulkPublishOpen] = useState(false);
  const [deleting, setDeleting] = useState<Project | null>(null);
  const [unsharing, setUnsharing] = useState<{ guide: Project; libraryId: string } | null>(null);

  const libraryName = (libraryId: string) => team.libraries.find((l) => l.id === libraryId)?.name ?? "Library";

  const publishGuides = async (libraryId: string, projectIds: string[], createMissingFolder = false): Promise<PublishResult> => {
    if (!createMissingFolder) {
      let status;
      try {
        status = await team.checkTeamLibraryFolder(libraryId);
      } catch {
        return { succeeded: 0, failed: projectIds.length };
      }
      if (!status.exists) {
        setPending({ libraryId, projectIds, libraryName: libraryName(libraryId), folderPath: status.path });
        return "pending_confirm";
      }
    }
    let succeeded = 0;
    let failed = 0;
    for (const id of projectIds) {
      try {
        await team.moveToLibrary(libraryId, id, { createMissingFolder });
        succeeded += 1;
      } catch {
        failed += 1;
      }
    }
    return { succeeded, failed };
  };

  const reportPublish = (name: string, count: number, { succeeded, failed }: { succeeded: number; failed: number }) => {
    if (count === 1) {
      if (succeeded === 1) showToast(t("settings.collaboration.publishSuccess"), "success");
      else showToast(t("settings.collaboration.errorPublishFailed"), "error");
    } else if (failed === 0) showToast(t("dashboard.bulkPublishSuccess", { count: succeeded, libraryName: name }), "success");
    else if (succeeded > 0) showToast(t("dashboard.bulkPublishPartial", { succeeded, failed, libraryName: name }), "warning");
    else showToast(t("settings.collaboration.errorPublishFailed"), "error");
  };

  const publishOne = async (guideId: string, libraryId: string) => {
    const guide = localGuides.find((g) => g.id === guideId);
    if (!guide || refusedByLock(guide)) return;
    const result = await publishGuides(libraryId, [guideId]);
    if (result === "pending_confirm") return;
    if (result.succeeded > 0) {
      reloadLocal();
      void team.refresh();
    }
    reportPublish(libraryName(libraryId), 1, result);
  };

  const confirmBulkPublish = async (libraryId: string) => {
    const ids = [...selection.selected];
    if (tab !== "my" || ids.length === 0) {
      setBulkPublishOpen(false);
      return;
    }
    const locked = ids.filter((id) => lockOf(id) !== null).length;
    if (locked > 0) {
      showToast(t("settings.collaboration.bulkActionLockedError", { count: locked }), "warning");
      return;
    }
    setBulkPublishOpen(false);
    const result = await publishGuides(libraryId, ids);
    if (result === "pending_confirm") return;
    clearSelection();
    reloadLocal();
    void team.refresh();
    reportPublish(libraryName(libraryId), ids.length, result);
  };

  const confirmCreateFolder = async () => {
    const publish = pending;
    setPending(null);
    if (!publish) return;
    const result = await publishGuides(publish.libraryId, publish.projectIds, true);
    if (result === "pending_confirm") return;
    if (publish.projectIds.length > 1) clearSelection();
    if (result.succeeded > 0) {
      reloadLocal();
      void team.refresh();
    }
    reportPublish(publish.libraryName, publish.projectIds.length, result);
  };

  const sharedRecord = (libraryId: string, guideId: string) => team.remoteGuides[libraryId]?.find((g) => g.id === guideId);

  const moveOneToLocal = async (guide: Project) => {
    const libraryId = guide.libraryId;
    if (!libraryId || !sharedRecord(libraryId, guide.id) || refusedByLock(guide)) return;
    try {
      await team.moveToLocal(libraryId, guide.id);
    } catch {
      showToast(t("settings.collaboration.errorSyncFailed"), "error");
      return;
    }
    showToast(t("settings.collaboration.syncSuccess"), "success");
    reloadLocal();
  };

  const moveSelectionToLocal = async () => {
    if (tab !== "collaborative" || selection.selected.size === 0) return;
    const decoded = [...selection.selected].map((key) => decodeSelectionKey(tab, key));
    const locked = decoded.filter((d) => lockOf(d.projectId) !== null).length;
    if (locked > 0) {
      showToast(t("settings.collaboration.bulkActionLockedError", { count: locked }), "warning");
      return;
    }
    let succeeded = 0;
    let failed = 0;
    for (const { libraryId, projectId } of decoded) {
      if (!libraryId) {
        failed += 1;
        continue;
      }
      try {
        await team.moveToLocal(libraryId, projectId);
        succeeded += 1;
      } catch {
        failed += 1;
      }
    }
    clearSelection();
    reloadLocal();
    if (failed === 0) showToast(t("dashboard.bulkMoveToLocalSuccess", { count: succeeded }), "success");
    else if (succeeded > 0) showToast(t("dashboard.bulkMoveToLocalPartial", { succeeded, failed }), "warning");
    else showToast(t("settings.collaboration.errorSyncFailed"), "error");
  };

  const askDeleteFromLibrary = (guide: Project) => {
    if (!refusedByLock(guide)) setDeleting(guide);
  };

  const confirmDeleteFromLibrary = async () => {
    const guide = deleting;
    if (!guide?.libraryId) return;
    if (refusedByLock(guide)) {
      setDeleting(null);
      return;
    }
    team.noteOwnChange(guide.libraryId, guide.id);
    try {
      await invokeWithRetry(() => invoke("delete_project", { id: guide.id, libraryId: guide.libraryId }));
    } catch (error) {
      console.error("Failed to delete remote guide:", error);
      showToast(t("settings.collaboration.errorUnshareFailed"), "error");
      return;
    }
    showToast(t("settings.collaboration.unshareSuccess"), "success");
    setDeleting(null);
    void team.refresh();
  };

  // Unsharing removes the guide from the team folder for every member: it
  // asks first, with the confirmation of a delete from the library.
  const askUnshare = (guideId: string, libraryId: string) => {
    const guide = sharedRecord(libraryId, guideId);
    if (!guide || refusedByLock(guide)) return;
    setUnsharing({ guide: { ...guide, libraryId, libraryName: libraryName(libraryId) }, libraryId });
  };

  const confirmUnshare = async () => {
    const target = unsharing;
    setUnsharing(null);
    if (!target) return;
    team.noteOwnChange(target.libraryId, target.guide.id);
    try {
      await invoke("delete_project", { id: target.guide.id, libraryId: target.libraryId });
    } catch {
      showToast(t("settings.collaboration.errorUnshareFailed"), "error");
      return;
    }
    showToast(t("settings.collaboration.unshareSuccess"), "success");
    void team.refresh();
  };

  return {
    publishOne,
    bulkPublish: {
      open: bulkPublishOpen,
      ask: () => setBulkPublishOpen(true),
      cancel: () => setBulkPublishOpen(false),
      confirm: (libraryId: string) => void confirmBulkPublish(libraryId),
    },
    missingFolder: { pending, cancel: () => setPending(null), confirm: () => void confirmCreateFolder() },
    moveOneToLocal: (guide: Project) => void moveOneToLocal(guide),
    moveSelectionToLocal: () => void moveSelectionToLocal(),
    deleteFromLibrary: { guide: deleting, ask: askDeleteFromLibrary, cancel: () => setDeleting(null), confirm: () => void confirmDeleteFromLibrary() },
    unshare: { target: unsharing, ask: askUnshare, cancel: () => setUnsharing(null), confirm: () => void confirmUnshare() },
  };
}
