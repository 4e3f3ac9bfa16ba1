import { CheckIcon } from "../icons/guideIcons";

interface SelectButtonProps {
  selected: boolean;
  label: string;
  disabled?: boolean;
  onSelect: (shift: boolean) => void;
}

// The round select toggle of a row or of the whole table.
export function SelectButton({ selected, label, disabled, onSelect }: SelectButtonProps) {
  return (
    <button
      type="button"
      aria-label={label}
      aria-pressed={selected}
      disabled={disabled}
      onClick={(event) => {
        event.stopPropagation();
        onSelect(event.shiftKey);
      }}
      className={`flex h-5 w-5 items-center justify-center rounded-full border-2 disabled:opacity-40 ${
        selected ? "border-accent-600 bg-accent-600 text-white" : "border-neutral-300 hover:border-accent-600 dark:border-neutral-600"
      }`}
    >
      {selected && <CheckIcon width={12} height={12} strokeWidth={3} />}
    </button>
  );
}
