import type { TranslationTable } from "../en";

const widget: TranslationTable["widget"] = {
  statusPaused: "Gepauzeerd",
  statusRecording: "Opnemen",
  statusReady: "Gereed",
  manualCapture: "Handmatige opname",
  resume: "Hervatten",
  pause: "Pauzeren",
  stop: "Stoppen",
  dismissRecorderError: "Fout wissen",
};

export default widget;
