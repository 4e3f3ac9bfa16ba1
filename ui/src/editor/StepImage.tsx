// The place of a step's screenshot in its card: the screenshot viewer, with
// zoom, framing, the click marker and masking.
import type { Step } from "../records/step";
import { ScreenshotViewer } from "../viewer";
import type { GetImageUrl } from "./stepImageUrl";

export interface StepImageProps {
  step: Step;
  getImageUrl: GetImageUrl;
  // The view the user chose: zoom and offset in the 1014 x 562 frame.
  onViewportChange: (zoom: number, x: number, y: number) => void;
  // The screenshot file was replaced by its masked version.
  onMaskSaved: () => void;
  libraryId: string;
  annotationColor: string;
}

export function StepImage(props: StepImageProps) {
  return <ScreenshotViewer {...props} />;
}
