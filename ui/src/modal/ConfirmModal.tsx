import { useRef } from "react";
import { useTranslation } from "react-i18next";
import { WarningIcon } from "../icons/icons";
import { DialogCloseButton } from "./DialogCloseButton";
import { ModalLayer } from "./ModalLayer";

export interface ConfirmModalProps {
  isOpen: boolean;
  title: string;
  message: string;
  confirmLabel?: string;
  cancelLabel?: string;
  onConfirm: () => void;
  onCancel: () => void;
  isDanger?: boolean;
}

// The page's yes/no question. It never closes itself: the caller clears
// isOpen in its actions. The confirm button takes the first focus so that
// Enter confirms; Tab still runs close, cancel, confirm.
export function ConfirmModal({
  isOpen,
  title,
  message,
  confirmLabel,
  cancelLabel,
  onConfirm,
  onCancel,
  isDanger = true,
}: ConfirmModalProps) {
  const { t } = useTranslation();
  const confirmRef = useRef<HTMLButtonElement>(null);
  if (!isOpen) return null;
  return (
    <ModalLayer
      onBackdropClick={onCancel}
      onEnter={onConfirm}
      initialFocusRef={confirmRef}
      ariaLabelledby="confirm-modal-title"
      panelClassName="w-full max-w-[24rem]"
    >
      <div className="relative rounded-2xl bg-white p-6 text-neutral-900 shadow-xl dark:bg-neutral-900 dark:text-neutral-200">
        <DialogCloseButton onClick={onCancel} />
        <div className="flex flex-col items-center text-center">
          <div
            data-testid="confirm-badge"
            className={`flex h-14 w-14 items-center justify-center rounded-full ${
              isDanger ? "bg-red-100 text-danger-strong dark:bg-red-950" : "bg-accent-100 text-accent-700 dark:bg-accent-950"
            }`}
          >
            <WarningIcon width={28} height={28} />
          </div>
          <h2 id="confirm-modal-title" className="mt-4 text-xl font-bold">
            {title}
          </h2>
          <p className="mt-2 text-sm whitespace-pre-line text-neutral-600 dark:text-neutral-300">{message}</p>
        </div>
        <div className="mt-6 grid grid-cols-2 gap-3">
          <button
            type="button"
            onClick={onCancel}
            className="rounded-xl bg-neutral-100 px-4 py-2.5 font-medium text-neutral-800 hover:bg-neutral-200 dark:bg-neutral-800 dark:text-neutral-200 dark:hover:bg-neutral-700"
          >
            {cancelLabel ?? t("common.cancel")}
          </button>
          <button
            ref={confirmRef}
            type="button"
            onClick={(event) => {
              event.stopPropagation();
              onConfirm();
            }}
            className={`rounded-xl px-4 py-2.5 font-medium text-white ${
              isDanger ? "bg-danger-strong hover:bg-danger" : "bg-accent-600 hover:bg-accent-500"
            }`}
          >
            {confirmLabel ?? t("common.confirm")}
          </button>
        </div>
      </div>
    </ModalLayer>
  );
}
