// An on/off control of the settings screens (a button with the switch role).
export function Switch({
  checked,
  onToggle,
  disabled = false,
  labelledBy,
  title,
}: {
  checked: boolean;
  onToggle: () => void;
  disabled?: boolean;
  labelledBy: string;
  title?: string;
}) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-labelledby={labelledBy}
      disabled={disabled}
      title={title}
      onClick={onToggle}
      className={`relative inline-flex h-6 w-11 shrink-0 items-center rounded-full disabled:cursor-not-allowed disabled:opacity-50 ${
        checked ? "bg-accent-600" : "bg-neutral-200 dark:bg-neutral-700"
      }`}
    >
      <span className={`inline-block h-5 w-5 rounded-full bg-white shadow transition-transform ${checked ? "translate-x-5.5" : "translate-x-0.5"}`} />
    </button>
  );
}
