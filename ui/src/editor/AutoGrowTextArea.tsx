import { useCallback, useLayoutEffect, useRef, type Ref, type TextareaHTMLAttributes } from "react";

// A text area whose height follows its text, never below minHeight.
export function AutoGrowTextArea({
  minHeight,
  value,
  ref: outerRef,
  ...rest
}: TextareaHTMLAttributes<HTMLTextAreaElement> & { minHeight: number; value: string; ref?: Ref<HTMLTextAreaElement> }) {
  const ref = useRef<HTMLTextAreaElement | null>(null);
  useLayoutEffect(() => {
    const area = ref.current;
    if (!area) return;
    area.style.height = "auto";
    area.style.height = `${Math.max(minHeight, area.scrollHeight)}px`;
  }, [value, minHeight]);
  const both = useCallback(
    (element: HTMLTextAreaElement | null) => {
      ref.current = element;
      if (typeof outerRef === "function") outerRef(element);
      else if (outerRef) outerRef.current = element;
    },
    [outerRef],
  );
  return <textarea ref={both} value={value} style={{ minHeight }} {...rest} />;
}
