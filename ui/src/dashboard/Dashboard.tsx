import { useEffect, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { useMachineId } from "../app/MachineIdProvider";
import { listenWhileMounted } from "../bridge/bridge";
import { ExportModal } from "../export/ExportModal";
import { ExportProgressOverlay } from "../export/ExportProgressOverlay";
import { plainText } from "../links/plainText";
import { ConfirmModal } from "../modal/ConfirmModal";
import type { Project } from "../records/project";
import { DashboardBody } from "./DashboardBody";
import { DashboardHeading } from "./DashboardHeading";
import { foreignLockOfGuides } from "./foreignLock";
import { GuideDetailsDialog } from "./GuideDetailsDialog";
import { LoadingRows } from "./LoadingRows";
import { EMPTY_SELECTION, allVisibleSelected, selectRange, toggleAllVisible, toggleKey, type GuideSelection } from "./guideSelection";
import { selectionKeyOf, type DashboardTab } from "./selectionKeys";
import { useTeamLibraries } from "./teamLibraries";
import { useBulkExport } from "./useBulkExport";
import { useDashboardKeys } from "./useDashboardKeys";
import { useGuideActions } from "./useGuideActions";
import { useLocalGuides } from "./useLocalGuides";
import { matchesSearch, nextSort, ownGuides, sortGuides, type GuideSort } from "./visibleGuides";

// The home view: the user's own guides, to search, sort, select, open,
// create, retitle and delete.
export function Dashboard({ onSelectProject }: { onSelectProject: (guide: Project) => void }) {
  const { t } = useTranslation();
  const { machineId } = useMachineId();
  const team = useTeamLibraries();
  const local = useLocalGuides();
  const { load } = local;
  const [search, setSearch] = useState("");
  const [sort, setSort] = useState<GuideSort | null>(null);
  const [selection, setSelection] = useState<GuideSelection>(EMPTY_SELECTION);
  const tab: DashboardTab = "my";

  useEffect(() => {
    void load();
    const stopMerge = listenWhileMounted("guides_merge_completed", () => void load());
    const stopRegistry = listenWhileMounted("collaboration_registry_updated", () => void load(true));
    return () => {
      stopMerge();
      stopRegistry();
    };
  }, [load]);

  const lockOf = useMemo(() => foreignLockOfGuides(local.guides, team.sharedGuides, machineId), [local.guides, team.sharedGuides, machineId]);
  const sharedWithOf = (guide: Project) => team.libraries.filter((library) => guide.library_ids.includes(library.id));
  const sharedWithText = (guide: Project) => sharedWithOf(guide).map((library) => library.name).join(", ");

  const rows = sortGuides(
    ownGuides(local.guides, machineId).filter((guide) => matchesSearch(guide, search)),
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

  const openGuide = (guide: Project) => {
    if (!actions.refusedByLock(guide)) onSelectProject(guide);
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
      if (guide) actions.remove.ask(guide);
    },
    askBulkDelete: actions.bulkRemove.ask,
  });

  if (local.loading) return <LoadingRows />;

  return (
    <div className="mx-auto flex max-w-7xl flex-col p-8">
      <DashboardHeading search={search} onSearch={setSearch} onNewGuide={actions.create.start} />
      <DashboardBody
        fetchFailed={local.fetchFailed}
        search={search}
        onClearSearch={() => setSearch("")}
        onRetry={() => void load()}
        table={{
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
        onClearSelection={() => setSelection((s) => ({ ...s, selected: new Set(), anchor: null }))}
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
        isOpen={actions.bulkRemove.open}
        title={t("dashboard.bulkDeleteModalTitle")}
        message={t("dashboard.bulkDeleteModalMessage", { count: selection.selected.size })}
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
