import { useLayoutEffect, useRef, type TextareaHTMLAttributes } from "react";

// A text area whose height follows its text, never below minHeight; the caret
// starts at the end.
export function AutoGrowTextArea({ minHeight, value, ...rest }: TextareaHTMLAttributes<HTMLTextAreaElement> & { minHeight: number; value: string }) {
  const ref = useRef<HTMLTextAreaElement>(null);
  useLayoutEffect(() => {
    const area = ref.current;
    if (!area) return;
    area.style.height = "auto";
    area.style.height = `${Math.max(minHeight, area.scrollHeight)}px`;
  }, [value, minHeight]);
  useLayoutEffect(() => {
    const area = ref.current;
    if (!area) return;
    area.focus();
    area.setSelectionRange(area.value.length, area.value.length);
  }, []);
  return <textarea ref={ref} value={value} style={{ minHeight }} {...rest} />;
}
