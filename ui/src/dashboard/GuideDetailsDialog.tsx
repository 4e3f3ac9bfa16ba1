import { useRef, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { DialogCloseButton } from "../modal/DialogCloseButton";
import { ModalLayer } from "../modal/ModalLayer";
import { MAX_GUIDE_DESCRIPTION_CHARS, MAX_GUIDE_TITLE_CHARS } from "../records/textLimits";

export interface GuideDetails {
  title: string;
  description: string;
}

interface GuideDetailsDialogProps {
  heading: string;
  submitLabel: string;
  details: GuideDetails;
  onChange: (details: GuideDetails) => void;
  onSubmit: () => void;
  onCancel: () => void;
}

// The title and description of a guide, for a new guide and for editing one.
// Enter in the title field submits; Escape, a click beside it and Cancel close it.
export function GuideDetailsDialog({ heading, submitLabel, details, onChange, onSubmit, onCancel }: GuideDetailsDialogProps) {
  const { t } = useTranslation();
  const titleRef = useRef<HTMLInputElement>(null);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSubmit();
  };
  return (
    <ModalLayer onBackdropClick={onCancel} initialFocusRef={titleRef} ariaLabelledby="guide-details-title" panelClassName="w-full max-w-lg">
      <form onSubmit={submit} className="relative rounded-2xl bg-white p-6 text-neutral-900 shadow-xl dark:bg-neutral-900 dark:text-neutral-200">
        <DialogCloseButton onClick={onCancel} />
        <h2 id="guide-details-title" className="text-xl font-bold">
          {heading}
        </h2>
        <label className="mt-5 block text-sm font-medium">
          {t("common.title")}
          <input
            ref={titleRef}
            type="text"
            value={details.title}
            maxLength={MAX_GUIDE_TITLE_CHARS}
            placeholder={t("dashboard.titlePlaceholder")}
            onChange={(event) => onChange({ ...details, title: event.target.value })}
            className="mt-1.5 block w-full rounded-xl border border-neutral-200 bg-white px-3 py-2 text-base font-normal outline-none focus:border-accent-600 dark:border-neutral-700 dark:bg-neutral-950"
          />
        </label>
        <label className="mt-4 block text-sm font-medium">
          {t("dashboard.descriptionOptional")}
          <textarea
            value={details.description}
            maxLength={MAX_GUIDE_DESCRIPTION_CHARS}
            rows={3}
            placeholder={t("dashboard.descriptionPlaceholder")}
            onChange={(event) => onChange({ ...details, description: event.target.value })}
            className="mt-1.5 block w-full resize-y rounded-xl border border-neutral-200 bg-white px-3 py-2 text-base font-normal outline-none focus:border-accent-600 dark:border-neutral-700 dark:bg-neutral-950"
          />
        </label>
        <div className="mt-6 flex justify-end gap-3">
          <button
            type="button"
            onClick={onCancel}
            className="rounded-xl bg-neutral-100 px-4 py-2.5 font-medium text-neutral-800 hover:bg-neutral-200 dark:bg-neutral-800 dark:text-neutral-200 dark:hover:bg-neutral-700"
          >
            {t("common.cancel")}
          </button>
          <button type="submit" className="rounded-xl bg-accent-600 px-4 py-2.5 font-medium text-white hover:bg-accent-500">
            {submitLabel}
          </button>
        </div>
      </form>
    </ModalLayer>
  );
}
