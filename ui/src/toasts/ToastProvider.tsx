import { createContext, useContext, useEffect, useState, type ReactNode } from "react";
import { useStore, type StoreApi } from "zustand";
import { createToastStore, type ToastState } from "./toastStore";

const ToastContext = createContext<StoreApi<ToastState> | null>(null);

export function ToastProvider({ children }: { children: ReactNode }) {
  const [{ store, dispose }] = useState(createToastStore);
  useEffect(() => dispose, [dispose]);
  return <ToastContext.Provider value={store}>{children}</ToastContext.Provider>;
}

export function useToast(): ToastState {
  const store = useContext(ToastContext);
  if (!store) throw new Error("useToast must be used within ToastProvider");
  return useStore(store);
}
