import type { ComponentProps } from "react";
import { useTranslation } from "react-i18next";
import { GuideTable } from "./GuideTable";
import { SelectionToolbar } from "./SelectionToolbar";

interface DashboardBodyProps {
  hasLibraries: boolean;
  onMoveToLocal: () => void;
  onPublish: () => void;
  fetchFailed: boolean;
  search: string;
  onClearSearch: () => void;
  onRetry: () => void;
  table: ComponentProps<typeof GuideTable>;
  onClearSelection: () => void;
  onBulkDelete: () => void;
  onBulkExport: () => void;
}

// Under the heading, the first that applies: the load failure, the empty
// list or the empty search, else the toolbar and the table.
export function DashboardBody({
  hasLibraries,
  onMoveToLocal,
  onPublish,
  fetchFailed,
  search,
  onClearSearch,
  onRetry,
  table,
  onClearSelection,
  onBulkDelete,
  onBulkExport,
}: DashboardBodyProps) {
  const { t } = useTranslation();
  if (fetchFailed) {
    return (
      <div role="alert" className="rounded-2xl border border-red-200 bg-red-50 p-6 text-center dark:border-red-900 dark:bg-red-950/40">
        <p className="text-neutral-800 dark:text-neutral-200">{t("dashboard.fetchFailedMessage")}</p>
        <button type="button" onClick={onRetry} className="mt-4 rounded-xl bg-accent-600 px-4 py-2 text-sm font-semibold text-white hover:bg-accent-500">
          {t("dashboard.retryLoadGuides")}
        </button>
      </div>
    );
  }
  if (table.rows.length === 0) {
    const searching = search.trim() !== "";
    return (
      <div className="rounded-2xl border border-dashed border-neutral-200 p-12 text-center text-neutral-500 dark:border-neutral-800 dark:text-neutral-400">
        <p>
          {searching
            ? t("dashboard.noSearchResults", { query: search })
            : table.tab === "my"
              ? t("dashboard.emptyState")
              : hasLibraries
                ? t("settings.collaboration.noGuidesInLibraries")
                : t("settings.collaboration.noLibraries")}
        </p>
        {searching && (
          <button type="button" onClick={onClearSearch} className="mt-3 font-medium text-accent-700 hover:underline dark:text-accent-400">
            {t("dashboard.clearSearch")}
          </button>
        )}
      </div>
    );
  }
  const count = table.selection.selected.size;
  return (
    <>
      {count > 0 && (
        <SelectionToolbar
          tab={table.tab}
          hasLibraries={hasLibraries}
          onMoveToLocal={onMoveToLocal}
          onPublish={onPublish}
          count={count}
          anyRowVisible={table.rows.length > 0}
          onClear={onClearSelection}
          onBulkDelete={onBulkDelete}
          onBulkExport={onBulkExport}
        />
      )}
      <GuideTable {...table} />
    </>
  );
}
