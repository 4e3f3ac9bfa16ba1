import { useTranslation } from "react-i18next";
import { ConfirmModal } from "../modal/ConfirmModal";

export type PendingDeletion = { kind: "step"; id: string } | { kind: "selection"; count: number } | null;

interface DeleteStepsConfirmProps {
  pending: PendingDeletion;
  onConfirm: () => void;
  onCancel: () => void;
}

export function DeleteStepsConfirm({ pending, onConfirm, onCancel }: DeleteStepsConfirmProps) {
  const { t } = useTranslation();
  const many = pending?.kind === "selection";
  return (
    <ConfirmModal
      isOpen={pending !== null}
      title={many ? t("timeline.deleteStepsTitle") : t("timeline.deleteStepTitle")}
      message={many ? t("timeline.deleteStepsMessage", { count: pending.count }) : t("timeline.deleteStepMessage")}
      confirmLabel={t("common.delete")}
      cancelLabel={t("common.cancel")}
      onConfirm={onConfirm}
      onCancel={onCancel}
    />
  );
}
