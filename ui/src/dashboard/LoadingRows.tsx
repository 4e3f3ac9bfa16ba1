import { useTranslation } from "react-i18next";

// Five grey rows in place of the dashboard while the guides load.
export function LoadingRows() {
  const { t } = useTranslation();
  return (
    <div role="status" aria-busy="true" aria-label={t("dashboard.loadingGuides")} className="space-y-3 p-8">
      {Array.from({ length: 5 }, (_, i) => (
        <div key={i} className="h-14 animate-pulse rounded-xl bg-neutral-100 dark:bg-neutral-900" />
      ))}
    </div>
  );
}
