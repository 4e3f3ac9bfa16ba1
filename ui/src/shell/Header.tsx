import { useTranslation } from "react-i18next";
import { openUrl } from "../bridge/shellOps";
import { BookIcon } from "../icons/icons";
import { NotificationCenter } from "../notificationCenter/NotificationCenter";
import { Breadcrumbs } from "./Breadcrumbs";
import { Logo } from "../shared/Logo";
import { mainViewStore } from "../shared/mainViewStore";
import { siteLinks } from "../shared/siteLinks";

export function Header() {
  const { t } = useTranslation();
  const closeGuide = mainViewStore((s) => s.closeGuide);
  const openDocumentation = () => {
    openUrl(siteLinks.documentation).catch((error: unknown) => console.error("Failed to open documentation:", error));
  };
  return (
    <header className="surface-transition flex h-16 shrink-0 items-center border-b border-neutral-100 bg-white dark:border-neutral-800 dark:bg-neutral-900">
      <div className="flex w-64 shrink-0 items-center px-4">
        <button type="button" onClick={closeGuide} className="rounded-md">
          <Logo alt={t("mainEditor.logoAlt")} height={48} />
        </button>
      </div>
      <div className="flex min-w-0 flex-1 items-center gap-2 pr-4">
        <Breadcrumbs />
        <div className="flex-1" />
        <button
          type="button"
          aria-label={t("mainEditor.openDocumentation")}
          title={t("mainEditor.openDocumentation")}
          onClick={openDocumentation}
          className="rounded-lg p-2 text-neutral-600 hover:bg-neutral-100 dark:text-neutral-300 dark:hover:bg-neutral-800"
        >
          <BookIcon />
        </button>
        <NotificationCenter />
      </div>
    </header>
  );
}
