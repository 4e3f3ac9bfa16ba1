import { useTranslation } from "react-i18next";

// The body of a guide without steps.
export function EmptyGuide() {
  const { t } = useTranslation();
  return (
    <div className="rounded-2xl border border-dashed border-neutral-200 p-16 text-center dark:border-neutral-800">
      <p className="text-lg font-semibold text-neutral-800 dark:text-neutral-200">{t("timeline.noSteps")}</p>
      <p className="mt-2 text-neutral-500 dark:text-neutral-400">{t("timeline.noStepsHint")}</p>
    </div>
  );
}
