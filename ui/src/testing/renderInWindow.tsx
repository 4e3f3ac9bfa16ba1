import { render } from "@testing-library/react";
import type { ReactNode } from "react";
import { MachineIdProvider } from "../app/MachineIdProvider";
import { MainWindowProviders } from "../app/MainWindowProviders";
import { ToastProvider } from "../toasts/ToastProvider";
import { ToastViewport } from "../toasts/ToastViewport";

// A screen with the main window's toasts and machine id around it.
export function renderInWindow(screen: ReactNode) {
  return render(
    <ToastProvider>
      <MachineIdProvider>{screen}</MachineIdProvider>
      <ToastViewport />
    </ToastProvider>,
  );
}

// The same with every provider of the main window's shared state.
export function renderInMainWindow(screen: ReactNode) {
  return renderInWindow(<MainWindowProviders>{screen}</MainWindowProviders>);
}
