import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { InfoIcon } from "../icons/icons";
import { PlusIcon, RecordIcon, StepIcon } from "../icons/guideIcons";

export type InsertChoice = "Information" | "Step" | "Recording";

interface InsertStepMenuProps {
  onInsert: (kind: InsertChoice) => void;
  // "below" opens downward (above the first card); "centre" beside the button.
  placement: "below" | "centre";
}

// The round plus button between step cards and its menu of what to insert.
export function InsertStepMenu({ onInsert, placement }: InsertStepMenuProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const closeOutside = (event: MouseEvent) => {
      if (!(event.target instanceof Node) || !ref.current?.contains(event.target)) setOpen(false);
    };
    document.addEventListener("mousedown", closeOutside);
    return () => document.removeEventListener("mousedown", closeOutside);
  }, [open]);

  const choose = (kind: InsertChoice) => {
    setOpen(false);
    onInsert(kind);
  };
  const item = "flex w-full items-center gap-2 rounded-lg px-3 py-2 text-left text-sm hover:bg-neutral-100 dark:hover:bg-neutral-800";

  return (
    <div ref={ref} className="relative flex h-6 w-6">
      <button
        type="button"
        title={t("insertStep.buttonTitle")}
        aria-label={t("insertStep.buttonTitle")}
        aria-expanded={open}
        aria-haspopup="menu"
        onClick={() => setOpen((o) => !o)}
        className={`flex h-6 w-6 items-center justify-center rounded-full border border-accent-600 bg-white text-accent-600 hover:opacity-100 dark:bg-neutral-950 ${open ? "opacity-100" : "opacity-40"}`}
      >
        <PlusIcon width={14} height={14} className="transition-transform" style={{ transform: open ? "rotate(45deg)" : undefined }} />
      </button>
      {open && (
        <div
          role="menu"
          className={`absolute left-full z-30 ml-2 w-44 rounded-xl border border-neutral-100 bg-white p-1 shadow-lg dark:border-neutral-800 dark:bg-neutral-900 ${
            placement === "below" ? "top-0" : "top-1/2 -translate-y-1/2"
          }`}
        >
          <button type="button" role="menuitem" onClick={() => choose("Information")} className={item}>
            <InfoIcon width={16} height={16} />
            {t("insertStep.information")}
          </button>
          <button type="button" role="menuitem" onClick={() => choose("Step")} className={item}>
            <StepIcon width={16} height={16} />
            {t("insertStep.step")}
          </button>
          <hr className="my-1 border-neutral-100 dark:border-neutral-800" />
          <button type="button" role="menuitem" onClick={() => choose("Recording")} className={`${item} text-danger-strong`}>
            <RecordIcon width={16} height={16} />
            {t("insertStep.recording")}
          </button>
        </div>
      )}
    </div>
  );
}
