import { useTranslation } from "react-i18next";
import { recordingStore } from "../recording/recordingStore";

// Starts a recording into the open guide, or stops the running one; with
// `cannotStart`, a running one can still be stopped.
export function RecordButton({ onClick, cannotStart = false }: { onClick: () => void; cannotStart?: boolean }) {
  const { t } = useTranslation();
  const isRecording = recordingStore((s) => s.isRecording);
  return (
    <button
      type="button"
      onClick={onClick}
      disabled={cannotStart && !isRecording}
      className="inline-flex items-center gap-2 rounded-xl bg-danger-strong px-4 py-2 text-sm font-semibold text-white hover:bg-danger disabled:opacity-50"
    >
      <span className={`h-2.5 w-2.5 rounded-full bg-white ${isRecording ? "animate-pulse" : ""}`} />
      {isRecording ? t("timeline.stopCapture") : t("timeline.startCapture")}
    </button>
  );
}
