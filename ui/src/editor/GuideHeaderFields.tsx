import { memo, useEffect, type RefObject } from "react";
import { useTranslation } from "react-i18next";
import { LinkedText } from "../links/LinkedText";
import { MAX_GUIDE_DESCRIPTION_CHARS, MAX_GUIDE_TITLE_CHARS } from "../records/textLimits";
import { AutoGrowTextArea } from "./AutoGrowTextArea";
import { useFieldEditing } from "./useFieldEditing";

interface HeaderFieldProps {
  guideId: string;
  stored: string;
  save: (typed: string) => Promise<boolean>;
  // Holds the way to close the field while it is open: the editor's Escape
  // closes it wherever the focus is.
  closeRef: RefObject<(() => void) | null>;
}

function useCloseRef(closeRef: HeaderFieldProps["closeRef"], editing: boolean, cancel: () => void): void {
  useEffect(() => {
    if (!editing) return;
    closeRef.current = cancel;
    return () => {
      if (closeRef.current === cancel) closeRef.current = null;
    };
  }, [closeRef, editing, cancel]);
}

// The guide's title: a heading that turns into a field on a click. Enter or
// leaving the field saves; Escape closes it and gives back the stored title.
export const GuideTitle = memo(function GuideTitle({ guideId, stored, save, closeRef }: HeaderFieldProps) {
  const field = useFieldEditing({ fieldKey: `title:${guideId}`, stored, multiline: false, maxLength: MAX_GUIDE_TITLE_CHARS, save });
  useCloseRef(closeRef, field.editing, field.cancel);
  if (field.editing) {
    return (
      <input
        type="text"
        {...field.inputProps}
        className="w-full rounded-lg border border-accent-600 bg-white px-2 py-1 text-3xl font-bold outline-none dark:bg-neutral-950"
      />
    );
  }
  return (
    <h1 onClick={field.start} className="cursor-text text-3xl font-bold break-words text-neutral-900 dark:text-neutral-100">
      <LinkedText text={stored} />
    </h1>
  );
});

// The guide's description; Ctrl+Enter or leaving the text area saves.
export const GuideDescription = memo(function GuideDescription({ guideId, stored, save, closeRef }: HeaderFieldProps) {
  const { t } = useTranslation();
  const field = useFieldEditing({ fieldKey: `description:${guideId}`, stored, multiline: true, maxLength: MAX_GUIDE_DESCRIPTION_CHARS, save });
  useCloseRef(closeRef, field.editing, field.cancel);
  if (field.editing) {
    return (
      <div className="mt-2">
        <AutoGrowTextArea
          minHeight={40}
          {...field.inputProps}
          placeholder={t("timeline.addProcessDescription")}
          className="w-full resize-none rounded-lg border border-accent-600 bg-white px-2 py-1 italic outline-none dark:bg-neutral-950"
        />
        <p className="mt-1 text-xs text-neutral-500">{t("timeline.ctrlEnterSave")}</p>
      </div>
    );
  }
  return (
    <p onClick={field.start} className="mt-2 cursor-text whitespace-pre-line text-neutral-600 italic dark:text-neutral-400">
      {stored ? <LinkedText text={stored} /> : t("timeline.clickToAddProcess")}
    </p>
  );
});
