import type { TranslationTable } from "../en";

const image: TranslationTable["image"] = {
  stepCaptureAlt: "Schermafbeelding van de stap",
  zoomIn: "Inzoomen",
  zoomOut: "Uitzoomen",
  resetView: "Weergave herstellen",
  zoomLabel: "ZOOMEN",
  zoomSlider: "Schuifregelaar zoomniveau",
  customZoom: "Voer een eigen zoompercentage in",
  pan: "Verschuiving: {{x}}, {{y}}",
  piiMasking: "Persoonsgegevens maskeren",
  redactTitle: "Zwartmaken (zwart vlak)",
  blurTitle: "Gebied vervagen",
  clearMasks: "Alle maskers wissen",
  saveMasked: "Gemaskeerde afbeelding opslaan",
  maskingMode: "Maskeermodus",
  dragToMask: "Sleep om een masker te tekenen",
  saveMaskError: "Opslaan van de gemaskeerde afbeelding is mislukt.",
};

export default image;
