import { useEffect, useState } from "react";
import { applyStoredTheme, followSystemTheme } from "../theme/theme";
import { CaptureWidget } from "../widget/CaptureWidget";
import { ErrorBoundary } from "./ErrorBoundary";
import { MainWindow } from "./MainWindow";
import { readWindowLabel } from "./readWindowLabel";
import { suppressContextMenu } from "./suppressContextMenu";

// The root: the screen by window label, inside the error card's boundary.
// Until it draws, the document has no colour of its own: the window shows
// the background of the theme the page draws in behind it, and the widget's
// rounded corners show what lies behind its window.
// The recorder's window "widget" gets its capture widget with the recording
// feature and none of the main window's providers.
export function App() {
  const [label] = useState(readWindowLabel);

  useEffect(() => {
    applyStoredTheme();
    const stopFollowing = followSystemTheme();
    const stopSuppressing = suppressContextMenu();
    return () => {
      stopFollowing();
      stopSuppressing();
    };
  }, []);

  return <ErrorBoundary>{label === "widget" ? <CaptureWidget /> : <MainWindow />}</ErrorBoundary>;
}
