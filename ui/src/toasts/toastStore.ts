// Passing messages of the main window, oldest first; each removes itself
// after its time unless that time is 0 or less.
import { createStore } from "zustand/vanilla";

export type ToastTone = "error" | "success" | "warning" | (string & {});

export interface Toast {
  id: string;
  message: string;
  tone: ToastTone;
  autoDismissMs: number;
}

export interface ToastState {
  toasts: Toast[];
  showToast: (message: string, tone?: ToastTone, autoDismissMs?: number) => void;
  dismissToast: (id: string) => void;
}

function newToastId(): string {
  const random = Math.random().toString(36).slice(2, 9).padEnd(7, "0");
  return `${Date.now()}-${random}`;
}

export function createToastStore() {
  const timers = new Map<string, ReturnType<typeof setTimeout>>();
  const store = createStore<ToastState>()((set) => ({
    toasts: [],
    showToast: (message, tone = "error", autoDismissMs = 6000) => {
      const toast: Toast = { id: newToastId(), message, tone, autoDismissMs };
      set((state) => ({ toasts: [...state.toasts, toast] }));
      if (autoDismissMs > 0) {
        timers.set(toast.id, setTimeout(() => store.getState().dismissToast(toast.id), autoDismissMs));
      }
    },
    dismissToast: (id) => {
      clearTimeout(timers.get(id));
      timers.delete(id);
      set((state) => (state.toasts.some((t) => t.id === id) ? { toasts: state.toasts.filter((t) => t.id !== id) } : state));
    },
  }));
  const dispose = () => {
    for (const timer of timers.values()) clearTimeout(timer);
    timers.clear();
  };
  return { store, dispose };
}
