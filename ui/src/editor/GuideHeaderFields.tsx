import type { KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import { LinkedText } from "../links/LinkedText";
import { AutoGrowTextArea } from "./AutoGrowTextArea";
import type { DetailField } from "./useGuideDetailsEditing";

// The guide's title: a heading that turns into a field on a click. Enter or
// leaving the field saves; Escape is the editor's key (it closes the field).
export function GuideTitle({ field, stored }: { field: DetailField; stored: string }) {
  if (field.editing) {
    return (
      <input
        type="text"
        value={field.text}
        autoFocus
        onFocus={(event) => event.currentTarget.select()}
        onChange={(event) => field.change(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            void field.save();
          }
        }}
        onBlur={() => void field.save()}
        className="w-full rounded-lg border border-accent-600 bg-white px-2 py-1 text-3xl font-bold outline-none dark:bg-neutral-950"
      />
    );
  }
  return (
    <h1 onClick={field.start} className="cursor-text text-3xl font-bold break-words text-neutral-900 dark:text-neutral-100">
      <LinkedText text={stored} />
    </h1>
  );
}

// The guide's description; Ctrl+Enter or leaving the text area saves.
export function GuideDescription({ field, stored }: { field: DetailField; stored: string | null }) {
  const { t } = useTranslation();
  if (field.editing) {
    const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
      if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
        event.preventDefault();
        void field.save();
      }
    };
    return (
      <div className="mt-2">
        <AutoGrowTextArea
          minHeight={40}
          value={field.text}
          placeholder={t("timeline.addProcessDescription")}
          onChange={(event) => field.change(event.target.value)}
          onKeyDown={onKeyDown}
          onBlur={() => void field.save()}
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
}
