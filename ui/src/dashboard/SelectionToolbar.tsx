import { useTranslation } from "react-i18next";
import { DownloadIcon } from "../icons/exportIcons";
import { ArrowDownIcon, ArrowUpIcon } from "../icons/guideIcons";
import { CloseIcon, TrashIcon } from "../icons/icons";
import type { DashboardTab } from "./selectionKeys";

interface SelectionToolbarProps {
  tab: DashboardTab;
  hasLibraries: boolean;
  onMoveToLocal: () => void;
  onPublish: () => void;
  count: number;
  anyRowVisible: boolean;
  onClear: () => void;
  onBulkDelete: () => void;
  onBulkExport: () => void;
}

function Badge({ count }: { count: number }) {
  return <span className="rounded-full bg-white/25 px-1.5 text-xs tabular-nums">{count}</span>;
}

// The actions on the selection, shown above the table while it is not empty.
export function SelectionToolbar({ tab, hasLibraries, onMoveToLocal, onPublish, count, anyRowVisible, onClear, onBulkDelete, onBulkExport }: SelectionToolbarProps) {
  const { t } = useTranslation();
  const label = t("dashboard.selectedCount", { count });
  return (
    <div role="toolbar" aria-label={label} className="mb-3 flex flex-wrap items-center gap-2">
      <span className="inline-flex items-center gap-1 rounded-full bg-accent-100 py-1 pr-1 pl-3 text-sm font-medium text-accent-800 dark:bg-accent-950 dark:text-accent-300">
        {label}
        <button
          type="button"
          title={t("common.deselectAll")}
          aria-label={t("common.deselectAllGuides")}
          onClick={onClear}
          className="rounded-full p-0.5 hover:bg-accent-200 dark:hover:bg-accent-900"
        >
          <CloseIcon width={14} height={14} />
        </button>
      </span>
      {tab === "collaborative" && (
        <button
          type="button"
          title={t("dashboard.bulkMoveToLocalEnabledTitle")}
          disabled={!anyRowVisible}
          onClick={onMoveToLocal}
          className="inline-flex items-center gap-2 rounded-xl bg-accent-600 px-3 py-1.5 text-sm font-medium text-white hover:bg-accent-500 disabled:opacity-40"
        >
          <ArrowDownIcon width={16} height={16} />
          {t("dashboard.bulkMoveToLocal")}
          <Badge count={count} />
        </button>
      )}
      {tab === "my" && hasLibraries && (
        <button
          type="button"
          title={t("dashboard.bulkPublishEnabledTitle")}
          aria-label={t("dashboard.bulkPublishAria", { count })}
          disabled={!anyRowVisible}
          onClick={onPublish}
          className="inline-flex items-center gap-2 rounded-xl bg-accent-600 px-3 py-1.5 text-sm font-medium text-white hover:bg-accent-500 disabled:opacity-40"
        >
          <ArrowUpIcon width={16} height={16} />
          {t("dashboard.bulkPublish")}
          <Badge count={count} />
        </button>
      )}
      <button
        type="button"
        title={t("dashboard.bulkExportEnabledTitle")}
        disabled={!anyRowVisible}
        onClick={onBulkExport}
        className="inline-flex items-center gap-2 rounded-xl bg-accent-600 px-3 py-1.5 text-sm font-medium text-white hover:bg-accent-500 disabled:opacity-40"
      >
        <DownloadIcon width={16} height={16} />
        {t("dashboard.bulkExport")}
        <Badge count={count} />
      </button>
      <button
        type="button"
        title={
          !anyRowVisible
            ? t("dashboard.bulkDeleteDisabledTitle")
            : tab === "collaborative"
              ? t("dashboard.bulkDeleteSharedEnabledTitle")
              : t("dashboard.bulkDeleteEnabledTitle")
        }
        disabled={!anyRowVisible}
        onClick={onBulkDelete}
        className="inline-flex items-center gap-2 rounded-xl bg-danger-strong px-3 py-1.5 text-sm font-medium text-white hover:bg-danger disabled:opacity-40"
      >
        <TrashIcon width={16} height={16} />
        {t("dashboard.bulkDeleteSelected")}
        <Badge count={count} />
      </button>
    </div>
  );
}
