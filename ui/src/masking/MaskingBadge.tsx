import { useTranslation } from "react-i18next";

// Bottom left of the frame while masking: what mode this is and what to do.
export function MaskingBadge() {
  const { t } = useTranslation();
  return (
    <div className="flex flex-wrap items-center gap-2 text-xs">
      <span className="animate-pulse rounded-full bg-red-700 px-2 py-0.5 font-bold text-white shadow-md">{t("image.maskingMode")}</span>
      <span className="rounded bg-black/60 px-2 py-0.5 text-white">{t("image.dragToMask")}</span>
    </div>
  );
}
