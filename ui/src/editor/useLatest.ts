import { useRef } from "react";

// The value of the latest render, for callbacks that keep their identity.
export function useLatest<T>(value: T): { readonly current: T } {
  const ref = useRef(value);
  ref.current = value;
  return ref;
}
