import { useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { useTranslation } from "react-i18next";
import { CloseIcon, RefreshIcon } from "../icons/icons";
import { ArrowUpIcon } from "../icons/guideIcons";
import type { Project } from "../records/project";
import type { TeamLibrary } from "./teamLibraries";

const CLOSE_DELAY_MS = 200;

interface PublishButtonProps {
  guide: Project;
  libraries: TeamLibrary[];
  locked: boolean;
  onPublish: (libraryId: string) => void;
  onUnshare: (libraryId: string) => void;
}

// The publish button of a row of the user's own guides, with the menu of
// team libraries that opens while the pointer is over it.
export function PublishButton({ guide, libraries, locked, onPublish, onUnshare }: PublishButtonProps) {
  const { t } = useTranslation();
  const button = useRef<HTMLButtonElement>(null);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const [anchor, setAnchor] = useState<{ bottom: number; right: number } | null>(null);

  const cancelClose = () => {
    if (closeTimer.current) clearTimeout(closeTimer.current);
    closeTimer.current = null;
  };
  const closeSoon = () => {
    cancelClose();
    closeTimer.current = setTimeout(() => setAnchor(null), CLOSE_DELAY_MS);
  };
  useEffect(() => cancelClose, []);

  const open = () => {
    if (locked || !button.current) return;
    cancelClose();
    const box = button.current.getBoundingClientRect();
    setAnchor({ bottom: window.innerHeight - box.top, right: window.innerWidth - box.right });
  };

  const shared = guide.library_ids.length > 0;
  return (
    <>
      <button
        ref={button}
        type="button"
        aria-label={t("settings.collaboration.publish")}
        title={locked ? t("settings.collaboration.locked") : t("settings.collaboration.publish")}
        disabled={locked}
        onClick={(event) => event.stopPropagation()}
        onMouseEnter={open}
        onMouseLeave={closeSoon}
        className={`rounded-lg p-1.5 hover:bg-neutral-100 disabled:cursor-not-allowed disabled:opacity-40 dark:hover:bg-neutral-800 ${
          shared ? "text-accent-600" : "text-neutral-500"
        }`}
      >
        <ArrowUpIcon width={16} height={16} />
      </button>
      {anchor &&
        createPortal(
          <div
            role="menu"
            aria-label={t("settings.collaboration.teams")}
            data-testid="library-menu"
            onMouseEnter={cancelClose}
            onMouseLeave={closeSoon}
            style={{ bottom: anchor.bottom, right: anchor.right, zIndex: 900 }}
            className="fixed min-w-56 rounded-xl border border-neutral-100 bg-white p-2 text-sm shadow-xl dark:border-neutral-800 dark:bg-neutral-900"
          >
            <p className="px-2 pb-1 text-xs font-semibold tracking-wider text-neutral-500 uppercase">{t("settings.collaboration.teams")}</p>
            {libraries.map((library) => {
              const listed = guide.library_ids.includes(library.id);
              const title = listed ? t("settings.collaboration.update") : t("settings.collaboration.publish");
              return (
                <div key={library.id} className="flex items-center gap-1">
                  <button
                    type="button"
                    role="menuitem"
                    title={title}
                    onClick={() => {
                      setAnchor(null);
                      onPublish(library.id);
                    }}
                    className="flex flex-1 items-center justify-between gap-2 rounded-lg px-2 py-1.5 text-left hover:bg-neutral-100 dark:hover:bg-neutral-800"
                  >
                    {library.name}
                    {listed && <RefreshIcon width={14} height={14} aria-label={title} className="text-accent-600" />}
                  </button>
                  {listed && (
                    <button
                      type="button"
                      title={t("settings.collaboration.unshare")}
                      aria-label={t("settings.collaboration.unshare")}
                      onClick={() => {
                        setAnchor(null);
                        onUnshare(library.id);
                      }}
                      className="rounded-lg p-1.5 text-neutral-500 hover:bg-neutral-100 hover:text-danger dark:hover:bg-neutral-800"
                    >
                      <CloseIcon width={14} height={14} />
                    </button>
                  )}
                </div>
              );
            })}
          </div>,
          document.body,
        )}
    </>
  );
}
