import { useTranslation } from "react-i18next";
import { CloseIcon } from "../icons/icons";

// The × in the top right corner of a dialog panel.
export function DialogCloseButton({ onClick }: { onClick: () => void }) {
  const { t } = useTranslation();
  return (
    <button
      type="button"
      aria-label={t("common.close")}
      onClick={onClick}
      className="absolute top-3 right-3 rounded-lg p-1.5 text-neutral-500 hover:bg-neutral-100 dark:hover:bg-neutral-800"
    >
      <CloseIcon />
    </button>
  );
}
