import { useEffect, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { useMachineId } from "../shared/MachineIdProvider";
import { listenWhileMounted } from "../bridge/bridge";
import { ExportModal } from "../export/ExportModal";
import { ExportProgressOverlay } from "../export/ExportProgressOverlay";
import { onLocalGuidesChanged } from "../ipc/localGuidesChanged";
import { plainText } from "../links/plainText";
import { ConfirmModal } from "../modal/ConfirmModal";
import type { Project } from "../records/project";
import { DashboardBody } from "./DashboardBody";
import { DashboardHeading } from "./DashboardHeading";
import { foreignLockOfGuides } from "./foreignLock";
import { GuideDetailsDialog } from "./GuideDetailsDialog";
import { LeftOutGuides } from "./LeftOutGuides";
import { LoadingRows } from "./LoadingRows";
import { EMPTY_SELECTION, allVisibleSelected, selectRange, toggleAllVisible, toggleKey, type GuideSelection } from "./guideSelection";
import { selectionKeyOf, type DashboardTab } from "./selectionKeys";
import { BulkPublishDialog } from "./BulkPublishDialog";
import { useTeamLibraries } from "./teamLibraries";
import { useLibraryActions } from "./useLibraryActions";
import { readLocal, writeLocal } from "../startup/localStore";
import { useToast } from "../toasts/ToastProvider";
import { useBulkExport } from "./useBulkExport";
import { useDashboardKeys } from "./useDashboardKeys";
import { useGuideActions } from "./useGuideActions";
import { useLocalGuides } from "./useLocalGuides";
import { matchesSearch, nextSort, ownGuides, sortGuides, type GuideSort } from "./visibleGuides";

export const DASHBOARD_TAB_KEY = "dashboard_active_tab";

function readStoredTab(): DashboardTab {
  const stored = readLocal(DASHBOARD_TAB_KEY);
  return stored === "collaborative" ? "collaborative" : "my";
}

// The home view: the user's own guides and the guides of the team
// libraries, to search, sort, select, open, create, retitle, delete, publish
// and move.
export function Dashboard({ onSelectProject }: { onSelectProject: (guide: Project) => void }) {
  const { t } = useTranslation();
  const { machineId } = useMachineId();
  const team = useTeamLibraries();
  const local = useLocalGuides();
  const { load } = local;
  const [search, setSearch] = useState("");
  const [sort, setSort] = useState<GuideSort | null>(null);
  const [selection, setSelection] = useState<GuideSelection>(EMPTY_SELECTION);
  const [tab, setTab] = useState<DashboardTab>(readStoredTab);
  const { showToast } = useToast();
  useEffect(() => writeLocal(DASHBOARD_TAB_KEY, tab), [tab]);

  useEffect(() => {
    void load();
    const stopMerge = listenWhileMounted("guides_merge_completed", () => void load());
    const stopRegistry = listenWhileMounted("collaboration_registry_updated", () => void load(true));
    const stopLocal = onLocalGuidesChanged(() => void load(true));
    return () => {
      stopMerge();
      stopRegistry();
      stopLocal();
    };
  }, [load]);

  const lockOf = useMemo(() => foreignLockOfGuides(local.guides, team.sharedGuides, machineId), [local.guides, team.sharedGuides, machineId]);
  const sharedWithOf = (guide: Project) => team.libraries.filter((library) => guide.library_ids.includes(library.id));
  const sharedWithText = (guide: Project) => sharedWithOf(guide).map((library) => library.name).join(", ");

  const listed = tab === "my" ? ownGuides(local.guides, machineId) : team.sharedGuides;
  const rows = sortGuides(
    listed.filter((guide) => matchesSearch(guide, search)),
    sort,
    tab,
    sharedWithText,
  ).map((guide) => ({ selectionKey: selectionKeyOf(tab, guide), guide }));
  const visibleKeys = rows.map((row) => row.selectionKey);
  const guideOfKey = (key: string) => rows.find((row) => row.selectionKey === key)?.guide;

  // The keyboard cursor leaves with its row; the selection is kept.
  const focusGone = selection.focused !== null && !visibleKeys.includes(selection.focused);
  useEffect(() => {
    if (focusGone) setSelection((s) => ({ ...s, focused: null }));
  }, [focusGone]);

  const actions = useGuideActions({
    tab,
    local,
    lockOf,
    selection,
    setSelection,
    refreshTeamLibraries: team.refresh,
    onSelectProject,
  });

  const bulkExport = useBulkExport({ tab, selectedKeys: selection.selected, lockOf });

  const isAvailable = (guide: Project) => !guide.libraryId || team.team.isSharedGuideCloudReady(guide.libraryId, guide.id);
  const availabilityOf = (guide: Project) => (guide.libraryId ? team.team.getSharedGuideAvailability(guide.libraryId, guide.id) : undefined);

  const openGuide = (guide: Project) => {
    if (tab === "collaborative" && guide.libraryId && !isAvailable(guide)) {
      showToast(t("settings.collaboration.unavailableOpenBlocked"), "warning");
      return;
    }
    if (!actions.refusedByLock(guide)) onSelectProject(guide);
  };

  const clearSelection = () => setSelection((s) => ({ ...s, selected: new Set(), anchor: null }));
  const library = useLibraryActions({
    tab,
    team: team.team,
    localGuides: local.guides,
    lockOf,
    refusedByLock: actions.refusedByLock,
    selection,
    clearSelection,
    reloadLocal: () => void load(true),
  });

  const chooseTab = (next: DashboardTab) => {
    if (next === tab) return;
    setTab(next);
    setSelection(EMPTY_SELECTION);
    if (next === "collaborative") team.refresh();
  };

  const selectRow = (key: string, shift: boolean) =>
    setSelection((s) => (shift && s.anchor !== null ? selectRange(s, visibleKeys, s.anchor, key) : toggleKey(s, key)));

  useDashboardKeys({
    loading: local.loading,
    visibleKeys,
    selection,
    setSelection,
    openKey: (key) => {
      const guide = guideOfKey(key);
      if (guide) openGuide(guide);
    },
    askDeleteKey: (key) => {
      const guide = guideOfKey(key);
      if (!guide) return;
      if (tab === "collaborative" && guide.libraryId) library.deleteFromLibrary.ask(guide);
      else actions.remove.ask(guide);
    },
    askBulkDelete: actions.bulkRemove.ask,
  });

  if (local.loading) return <LoadingRows />;

  return (
    <div className="mx-auto flex max-w-7xl flex-col p-8">
      <DashboardHeading tab={tab} onTab={chooseTab} search={search} onSearch={setSearch} onNewGuide={actions.create.start} />
      {tab === "collaborative" && (
        <p role="note" className="mb-4 rounded-xl bg-accent-50 p-3 text-sm text-neutral-700 dark:bg-accent-950 dark:text-neutral-300">
          {t("settings.collaboration.sharedGuidesPolicyShort")}
        </p>
      )}
      {tab === "my" && <LeftOutGuides guides={local.leftOut} onDeleted={() => void load(true)} />}
      <DashboardBody
        hasLibraries={team.libraries.length > 0}
        onMoveToLocal={library.moveSelectionToLocal}
        onPublish={library.bulkPublish.ask}
        fetchFailed={local.fetchFailed}
        search={search}
        onClearSearch={() => setSearch("")}
        onRetry={() => void load()}
        table={{
          tab,
          libraries: team.libraries,
          isAvailable,
          availabilityOf,
          onPublish: (guide, libraryId) => void library.publishOne(guide.id, libraryId),
          onUnshare: (guide, libraryId) => library.unshare.ask(guide.id, libraryId),
          onMoveToLocal: library.moveOneToLocal,
          onDeleteFromLibrary: library.deleteFromLibrary.ask,
          rows,
          selection,
          allSelected: allVisibleSelected(selection, visibleKeys),
          sort,
          lockOf,
          machineId,
          displayName: team.displayName,
          sharedWithOf,
          onSort: (key) => setSort((s) => nextSort(s, key)),
          onToggleAll: () => setSelection((s) => toggleAllVisible(s, visibleKeys)),
          onOpen: openGuide,
          onSelect: selectRow,
          onEdit: actions.edit.start,
          onDelete: actions.remove.ask,
        }}
        onClearSelection={clearSelection}
        onBulkDelete={actions.bulkRemove.ask}
        onBulkExport={bulkExport.openDialog}
      />
      {actions.create.open && (
        <GuideDetailsDialog
          heading={t("dashboard.createModalTitle")}
          submitLabel={t("dashboard.create")}
          details={actions.create.details}
          onChange={actions.create.setDetails}
          onSubmit={() => void actions.create.submit()}
          onCancel={actions.create.cancel}
        />
      )}
      {actions.edit.guide && (
        <GuideDetailsDialog
          heading={t("dashboard.editModalTitle")}
          submitLabel={t("common.saveChanges")}
          details={actions.edit.details}
          onChange={actions.edit.setDetails}
          onSubmit={() => void actions.edit.submit()}
          onCancel={actions.edit.cancel}
        />
      )}
      <ConfirmModal
        isOpen={actions.remove.guide !== null}
        title={t("dashboard.deleteModalTitle")}
        message={t("dashboard.deleteModalMessage", { title: plainText(actions.remove.guide?.title ?? "") })}
        confirmLabel={t("dashboard.deleteModalConfirm")}
        cancelLabel={t("dashboard.deleteModalCancel")}
        onConfirm={() => void actions.remove.confirm()}
        onCancel={actions.remove.cancel}
      />
      <ConfirmModal
        isOpen={library.deleteFromLibrary.guide !== null || library.unshare.target !== null}
        title={t("settings.collaboration.deleteFromLibraryConfirmTitle")}
        message={t("settings.collaboration.deleteFromLibraryConfirmMessage", {
          title: plainText((library.deleteFromLibrary.guide ?? library.unshare.target?.guide)?.title ?? ""),
          libraryName: (library.deleteFromLibrary.guide ?? library.unshare.target?.guide)?.libraryName ?? "",
        })}
        confirmLabel={t("common.delete")}
        cancelLabel={t("common.cancel")}
        onConfirm={library.deleteFromLibrary.guide ? library.deleteFromLibrary.confirm : library.unshare.confirm}
        onCancel={library.deleteFromLibrary.guide ? library.deleteFromLibrary.cancel : library.unshare.cancel}
      />
      <ConfirmModal
        isOpen={library.missingFolder.pending !== null}
        title={t("settings.collaboration.createFolderConfirmTitle", { name: library.missingFolder.pending?.libraryName ?? "" })}
        message={t("settings.collaboration.createFolderConfirmMessage", { path: library.missingFolder.pending?.folderPath ?? "" })}
        confirmLabel={t("settings.collaboration.createFolderConfirmButton")}
        cancelLabel={t("common.cancel")}
        isDanger={false}
        onConfirm={library.missingFolder.confirm}
        onCancel={library.missingFolder.cancel}
      />
      <BulkPublishDialog
        open={library.bulkPublish.open}
        libraries={team.libraries}
        count={selection.selected.size}
        onCancel={library.bulkPublish.cancel}
        onConfirm={library.bulkPublish.confirm}
      />
      <ConfirmModal
        isOpen={actions.bulkRemove.open}
        title={tab === "collaborative" ? t("dashboard.bulkDeleteSharedModalTitle") : t("dashboard.bulkDeleteModalTitle")}
        message={
          tab === "collaborative"
            ? t("dashboard.bulkDeleteSharedModalMessage", { count: selection.selected.size })
            : t("dashboard.bulkDeleteModalMessage", { count: selection.selected.size })
        }
        confirmLabel={t("dashboard.bulkDeleteModalConfirm")}
        cancelLabel={t("common.cancel")}
        onConfirm={() => void actions.bulkRemove.confirm()}
        onCancel={actions.bulkRemove.cancel}
      />
      <ExportModal
        isOpen={bulkExport.dialogOpen}
        onClose={bulkExport.closeDialog}
        onSelect={(format) => void bulkExport.runBulkExport(format)}
        projectTitle=""
        headerTitle={t("dashboard.bulkExportModalTitle")}
        headerSubtitle={
          selection.selected.size > 0
            ? t("dashboard.bulkExportModalSubtitleMany", { count: selection.selected.size })
            : t("dashboard.bulkExportModalSubtitleNone")
        }
        {...bulkExport.presets.modalProps}
      />
      <ExportProgressOverlay
        exportProgress={bulkExport.exportProgress}
        lastExportPath={bulkExport.lastExportPath}
        onClose={bulkExport.closeOverlay}
        titleExporting={t("exportProgress.exportingGuides")}
        titleComplete={t("exportProgress.exportCompleteGuides")}
        subtextFinishing={t("exportProgress.finalizingFolder")}
        subtextComplete={t("exportProgress.readyFolder")}
      />
    </div>
  );
}
