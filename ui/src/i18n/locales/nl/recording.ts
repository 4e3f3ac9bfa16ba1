import type { TranslationTable } from "../en";

const recording: TranslationTable["settings"]["recording"] = {
  closeWhileRecordingTitle: "Opname stoppen en afsluiten?",
  closeWhileRecordingMessage:
    "Er is een opname bezig. Afsluiten stopt de opname en opent de editor zodat u de vastgelegde stappen kunt bekijken.",
  closeWhileRecordingConfirm: "Stoppen en afsluiten",
};

export default recording;
