import { useEffect, useId, useState } from "react";
import { InfoIcon } from "../icons/icons";
import { MODAL_OPENED_EVENT } from "../modal/ModalLayer";

// An information button whose tooltip shows while the pointer is over it or
// it has the keyboard focus. It fades in and out: visibility goes with the
// opacity, so a hidden tip stays visible until its fade has ended.
export function InfoTip({ label, title, text }: { label: string; title: string; text: string }) {
  const [shown, setShown] = useState(false);
  const id = useId();
  useEffect(() => {
    const hide = () => setShown(false);
    document.addEventListener(MODAL_OPENED_EVENT, hide);
    return () => document.removeEventListener(MODAL_OPENED_EVENT, hide);
  }, []);
  return (
    <span className="relative inline-flex">
      <button
        type="button"
        aria-label={label}
        aria-describedby={id}
        onMouseEnter={() => setShown(true)}
        onMouseLeave={() => setShown(false)}
        onFocus={() => setShown(true)}
        onBlur={() => setShown(false)}
        className="rounded-full p-0.5 text-neutral-400 hover:text-neutral-600 dark:hover:text-neutral-200"
      >
        <InfoIcon width={16} height={16} />
      </button>
      <span
        id={id}
        role="tooltip"
        data-shown={shown}
        className={`absolute top-full left-0 z-30 mt-2 max-h-[24rem] w-max max-w-[22rem] overflow-y-auto rounded-lg bg-neutral-900 p-3 text-left text-xs text-white shadow-lg transition-[opacity,visibility] duration-150 ${
          shown ? "opacity-100" : "pointer-events-none invisible opacity-0"
        }`}
      >
        <span className="block font-semibold">{title}</span>
        <span className="mt-1 block whitespace-pre-line">{text}</span>
      </span>
    </span>
  );
}
