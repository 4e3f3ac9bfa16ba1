// The recorder bar of the window "widget".
const widget = {
  statusPaused: "Paused",
  statusRecording: "Recording",
  statusReady: "Ready",
  manualCapture: "Manual Capture",
  resume: "Resume",
  pause: "Pause",
  stop: "Stop",
  dismissRecorderError: "Dismiss error",
};

export default widget;
