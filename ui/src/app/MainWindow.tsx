import { MainEditor } from "../shell/MainEditor";
import { ToastProvider } from "../toasts/ToastProvider";
import { ToastViewport } from "../toasts/ToastViewport";
import { MachineIdProvider } from "../shared/MachineIdProvider";
import { MainWindowProviders } from "./MainWindowProviders";
import { PageRestartNotice } from "./PageRestartNotice";

// The providers of shared page state around the main window's frame, outside in.
export function MainWindow() {
  return (
    <ToastProvider>
      <MachineIdProvider>
        <MainWindowProviders>
          <MainEditor />
        </MainWindowProviders>
      </MachineIdProvider>
      <ToastViewport />
      <PageRestartNotice />
    </ToastProvider>
  );
}
