import { render } from "@testing-library/react";
import type { ReactNode } from "react";
import { MachineIdProvider } from "../shared/MachineIdProvider";
import { MainWindowProviders } from "../app/MainWindowProviders";
import { ToastProvider } from "../toasts/ToastProvider";
import { ToastViewport } from "../toasts/ToastViewport";

// A screen with the main window's toasts, machine id and shared-state
// providers around it.
export function renderInWindow(screen: ReactNode) {
  return render(
    <ToastProvider>
      <MachineIdProvider>
        <MainWindowProviders>{screen}</MainWindowProviders>
      </MachineIdProvider>
      <ToastViewport />
    </ToastProvider>,
  );
}

