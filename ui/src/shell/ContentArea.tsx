import { SettingsScreen } from "../settings/SettingsScreen";
import { mainViewStore } from "./mainViewStore";

// Exactly one screen: the open guide's editor, the settings or the dashboard.
// The dashboard's and the editor's screens join here with their features.
export function ContentArea() {
  const view = mainViewStore((s) => s.view);
  const guideOpen = mainViewStore((s) => s.openGuide !== null);
  const screen = guideOpen ? "guide" : view;
  return (
    <main data-screen={screen} className="min-w-0 flex-1 overflow-auto">
      {screen === "settings" && <SettingsScreen />}
    </main>
  );
}
