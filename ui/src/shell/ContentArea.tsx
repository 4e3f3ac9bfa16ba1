import { Dashboard } from "../dashboard/Dashboard";
import { GuideEditor } from "../editor/GuideEditor";
import { SettingsScreen } from "../settings/SettingsScreen";
import { useRecordingActions } from "../recording";
import { mainViewStore } from "../shared/mainViewStore";

// Exactly one screen: the open guide's editor, the settings or the dashboard.
export function ContentArea() {
  const view = mainViewStore((s) => s.view);
  const openGuide = mainViewStore((s) => s.openGuide);
  const openGuideRecord = mainViewStore((s) => s.openGuideRecord);
  const replaceOpenGuide = mainViewStore((s) => s.replaceOpenGuide);
  const closeGuide = mainViewStore((s) => s.closeGuide);
  // Starts a recording into the open guide (from the order index when given)
  // or stops the running one.
  const { onToggleRecording } = useRecordingActions();
  const screen = openGuide ? "guide" : view;
  return (
    <main data-screen={screen} className={`min-w-0 flex-1 ${screen === "guide" ? "overflow-hidden" : "overflow-auto"}`}>
      {screen === "settings" && <SettingsScreen />}
      {screen === "dashboard" && <Dashboard onSelectProject={openGuideRecord} />}
      {openGuide && (
        <GuideEditor
          key={openGuide.id}
          project={openGuide}
          onBack={closeGuide}
          onUpdateProject={replaceOpenGuide}
          onToggleRecording={(orderIndex) => void onToggleRecording(orderIndex)}
        />
      )}
    </main>
  );
}
