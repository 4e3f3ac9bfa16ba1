import { useCallback, useEffect, useLayoutEffect, useRef, useState, type CSSProperties } from "react";
import { useTranslation } from "react-i18next";
import { BellIcon } from "../icons/icons";
import { useAppNotifications } from "../notifications/AppNotificationsProvider";
import { NotificationPanel } from "./NotificationPanel";

export function badgeText(count: number): string {
  return count > 99 ? "99+" : String(count);
}

// The panel hangs 8 px below the bell, right edges aligned.
function panelPosition(bell: HTMLElement): CSSProperties {
  const rect = bell.getBoundingClientRect();
  return { top: rect.bottom + 8, right: Math.max(0, window.innerWidth - rect.right) };
}

export function NotificationCenter() {
  const { t } = useTranslation();
  const { unreadCount } = useAppNotifications();
  const [open, setOpen] = useState(false);
  const [position, setPosition] = useState<CSSProperties>({});
  // Which stale-guide entries are open, for as long as the page runs.
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const bellRef = useRef<HTMLButtonElement>(null);
  const panelRef = useRef<HTMLDivElement>(null);

  useLayoutEffect(() => {
    if (!open) return;
    const place = () => bellRef.current && setPosition(panelPosition(bellRef.current));
    place();
    window.addEventListener("resize", place);
    return () => window.removeEventListener("resize", place);
  }, [open]);

  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      const target = event.target as Node;
      if (bellRef.current?.contains(target) || panelRef.current?.contains(target)) return;
      setOpen(false);
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [open]);

  const isExpanded = useCallback((id: string) => expanded.has(id), [expanded]);
  const toggleExpanded = useCallback((id: string) => {
    setExpanded((current) => {
      const next = new Set(current);
      if (!next.delete(id)) next.add(id);
      return next;
    });
  }, []);

  // The bell's name holds the count its badge shows.
  const bellName = unreadCount > 0 ? `${t("notifications.ariaOpen")} (${badgeText(unreadCount)})` : t("notifications.ariaOpen");

  return (
    <>
      <button
        ref={bellRef}
        type="button"
        aria-label={bellName}
        aria-haspopup="dialog"
        aria-expanded={open}
        onClick={() => setOpen((value) => !value)}
        className="relative rounded-lg p-2 text-neutral-600 hover:bg-neutral-100 dark:text-neutral-300 dark:hover:bg-neutral-800"
      >
        <BellIcon />
        {unreadCount > 0 && (
          <span
            data-testid="notification-badge"
            aria-hidden="true"
            className="absolute -top-0.5 -right-0.5 min-w-[1.25rem] rounded-full bg-danger px-1 text-center text-[11px] leading-5 font-semibold text-white"
          >
            {badgeText(unreadCount)}
          </span>
        )}
      </button>
      {open && <NotificationPanel ref={panelRef} style={position} isExpanded={isExpanded} toggleExpanded={toggleExpanded} />}
    </>
  );
}
