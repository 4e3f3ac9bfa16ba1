import { useTranslation } from "react-i18next";
import { ChevronRightIcon } from "../icons/icons";
import { plainText } from "../links/plainText";
import { mainViewStore } from "../shared/mainViewStore";

export function Breadcrumbs() {
  const { t } = useTranslation();
  const view = mainViewStore((s) => s.view);
  const openGuide = mainViewStore((s) => s.openGuide);
  const showDashboard = mainViewStore((s) => s.showDashboard);

  return (
    <nav className="flex min-w-0 items-center gap-2 text-sm">
      {view === "settings" && !openGuide ? (
        <span aria-current="page" className="font-semibold text-neutral-900 dark:text-neutral-100">
          {t("settings.tabName")}
        </span>
      ) : (
        <>
          <button
            type="button"
            onClick={showDashboard}
            aria-current={openGuide ? undefined : "page"}
            className={`shrink-0 rounded-md px-1 ${
              openGuide
                ? "text-neutral-500 hover:text-accent-700 dark:text-neutral-400 dark:hover:text-accent-400"
                : "font-semibold text-neutral-900 dark:text-neutral-100"
            }`}
          >
            {t("mainEditor.myGuides")}
          </button>
          {openGuide && (
            <>
              <ChevronRightIcon width={16} height={16} className="shrink-0 text-neutral-400" />
              <span aria-current="page" className="max-w-[300px] truncate font-semibold text-neutral-900 dark:text-neutral-100">
                {plainText(openGuide.title)}
              </span>
            </>
          )}
        </>
      )}
    </nav>
  );
}
