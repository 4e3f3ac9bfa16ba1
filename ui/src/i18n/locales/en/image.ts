// The screenshot viewer of a step card and its masking tools.
const image = {
  stepCaptureAlt: "Step Capture",
  zoomIn: "Zoom In",
  zoomOut: "Zoom Out",
  resetView: "Reset View",
  zoomLabel: "ZOOM",
  zoomSlider: "Zoom Level Slider",
  customZoom: "Enter custom zoom percentage",
  pan: "Pan: {{x}}, {{y}}",
  piiMasking: "PII Masking Tool",
  redactTitle: "Redact (Black box)",
  blurTitle: "Blur area",
  clearMasks: "Clear all masks",
  saveMasked: "Save Masked Image",
  maskingMode: "Masking Mode",
  dragToMask: "Drag to draw mask",
  saveMaskError: "Failed to save masked image.",
};

export default image;
