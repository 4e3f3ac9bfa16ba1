import { useEffect, useLayoutEffect, useState } from "react";
import { applyStoredTheme, followSystemTheme } from "../theme/theme";
import { CaptureWidget } from "../widget/CaptureWidget";
import { ErrorBoundary } from "./ErrorBoundary";
import { MainWindow } from "./MainWindow";
import { readWindowLabel } from "./readWindowLabel";
import { suppressContextMenu } from "./suppressContextMenu";

// The root: the screen by window label, inside the error card's boundary.
// The recorder's window "widget" gets its capture widget with the recording
// feature and none of the main window's providers.
export function App() {
  const [label] = useState(readWindowLabel);

  // The document's start-up colours stand only until the application draws:
  // the screens bring their own, and the widget's rounded corners must show
  // what lies behind its window, not navy.
  useLayoutEffect(() => {
    document.body.style.removeProperty("background");
    document.body.style.removeProperty("color");
  }, []);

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
