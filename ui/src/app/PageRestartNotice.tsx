import { useEffect } from "react";
import { useTranslation } from "react-i18next";
import { PAGE_RESTARTED_QUERY } from "../shared/editorSession";
import { useToast } from "../toasts/ToastProvider";

// Tells the user once that the window's page stopped and was loaded again
// (the core and its data went on), then drops the mark from the address so
// a reload of the page does not tell it again.
export function PageRestartNotice() {
  const { t } = useTranslation();
  const { showToast } = useToast();
  useEffect(() => {
    const query = new URLSearchParams(window.location.search);
    if (!query.has(PAGE_RESTARTED_QUERY)) return;
    query.delete(PAGE_RESTARTED_QUERY);
    const rest = query.toString();
    window.history.replaceState(window.history.state, "", `${window.location.pathname}${rest ? `?${rest}` : ""}${window.location.hash}`);
    showToast(t("pageRecovery.restarted"), "warning", 0);
  }, [showToast, t]);
  return null;
}
