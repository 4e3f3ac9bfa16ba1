// The question asked when the main window is closed during a recording.
const recording = {
  closeWhileRecordingTitle: "Stop recording and quit?",
  closeWhileRecordingMessage:
    "A recording is in progress. Quitting now will stop the recording and open the editor so you can review captured steps.",
  closeWhileRecordingConfirm: "Stop and quit",
};

export default recording;
