import { useTranslation } from "react-i18next";
import { UpdateVersionCard } from "../update/UpdateVersionCard";
import { useOptionalUpdate } from "../update/updateContext";
import type { UpdateAvailableNotification } from "../notifications/notificationTypes";

export function UpdateEntry({ entry, onRead }: { entry: UpdateAvailableNotification; onRead: () => void }) {
  const { t } = useTranslation();
  const update = useOptionalUpdate();
  return (
    <UpdateVersionCard version={entry.version} releasedAt={entry.releasedAt} compact unreadDot={!entry.read}>
      {update && (
        <button
          type="button"
          onClick={() => {
            onRead();
            void update.installUpdate();
          }}
          className="mt-2 rounded-lg bg-accent-600 px-3 py-1 text-xs font-medium text-white hover:bg-accent-500"
        >
          {t("notifications.updateAction")}
        </button>
      )}
    </UpdateVersionCard>
  );
}
