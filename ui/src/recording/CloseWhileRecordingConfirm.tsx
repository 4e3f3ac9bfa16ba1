import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { invoke, listenWhileMounted } from "../bridge/bridge";
import { ConfirmModal } from "../modal/ConfirmModal";
import { stopRecording } from "./recordingActions";

// The core refuses to close the main window during a recording and asks the
// page; on confirmation the recording is stopped and the program quits.
export function CloseWhileRecordingConfirm() {
  const { t } = useTranslation();
  const [confirmOpen, setConfirmOpen] = useState(false);
  const exitBusy = useRef(false);

  useEffect(
    () =>
      listenWhileMounted(
        "recording_close_confirm_needed",
        () => setConfirmOpen(true),
        (error) => console.error("MainEditor: Failed to listen for the close request:", error),
      ),
    [],
  );

  const cancel = () => {
    if (!exitBusy.current) setConfirmOpen(false);
  };

  const confirm = async () => {
    if (exitBusy.current) return;
    exitBusy.current = true;
    try {
      // A failed stop shows its error but does not keep the program open.
      await stopRecording();
      setConfirmOpen(false);
      try {
        await invoke("exit_application");
      } catch (error) {
        console.error("Failed to stop recording before exit:", error);
        setConfirmOpen(false);
      }
    } finally {
      exitBusy.current = false;
    }
  };

  return (
    <ConfirmModal
      isOpen={confirmOpen}
      title={t("settings.recording.closeWhileRecordingTitle")}
      message={t("settings.recording.closeWhileRecordingMessage")}
      confirmLabel={t("settings.recording.closeWhileRecordingConfirm")}
      cancelLabel={t("common.cancel")}
      isDanger
      onConfirm={() => void confirm()}
      onCancel={cancel}
    />
  );
}
