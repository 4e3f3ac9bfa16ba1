import type { ReactNode } from "react";

interface ToolButtonProps {
  label: string;
  onClick: () => void;
  children: ReactNode;
  disabled?: boolean;
  pressed?: boolean;
  className?: string;
}

// An icon button of the viewer's tool bars; its clicks stay out of the frame.
export function ToolButton({ label, onClick, children, disabled, pressed, className }: ToolButtonProps) {
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      aria-pressed={pressed}
      disabled={disabled}
      onMouseDown={(event) => event.stopPropagation()}
      onClick={(event) => {
        event.stopPropagation();
        onClick();
      }}
      className={`flex h-8 w-8 cursor-pointer items-center justify-center rounded-md disabled:cursor-not-allowed disabled:opacity-40 ${
        className ?? "text-neutral-700 hover:bg-neutral-100 dark:text-neutral-200 dark:hover:bg-neutral-800"
      }`}
    >
      {children}
    </button>
  );
}

// The line between groups of a tool bar, across the bar's direction.
export function ToolSeparator({ compact }: { compact: boolean }) {
  return (
    <div
      role="separator"
      aria-orientation={compact ? "vertical" : "horizontal"}
      className={`${compact ? "mx-0.5 h-6 w-px" : "my-0.5 h-px w-6"} bg-neutral-200 dark:bg-neutral-700`}
    />
  );
}
