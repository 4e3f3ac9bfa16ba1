import type { ReactNode } from "react";

export function SettingRow({ label, hint, children, labelId }: { label: ReactNode; hint?: ReactNode; children: ReactNode; labelId?: string }) {
  return (
    <div className="flex items-center justify-between gap-6 border-b border-neutral-100 py-4 last:border-b-0 dark:border-neutral-800">
      <div className="min-w-0">
        <p id={labelId} className="font-medium">
          {label}
        </p>
        {hint}
      </div>
      <div className="shrink-0">{children}</div>
    </div>
  );
}
