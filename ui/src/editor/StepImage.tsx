// The place of a step's screenshot in its card. The screenshot viewer (zoom,
// framing, click marker, masking) takes these same props and replaces this
// plain picture; the card already stores what it reports.
import type { Step } from "../records/step";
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

export function StepImage({ step, getImageUrl }: StepImageProps) {
  const url = getImageUrl(step.image_path, step.last_updated);
  return (
    <div className="aspect-[1014/562] w-full overflow-hidden rounded-xl border border-neutral-200 bg-neutral-50 dark:border-neutral-800 dark:bg-neutral-900">
      {url && <img src={url} alt="" crossOrigin="anonymous" draggable={false} className="h-full w-full object-contain" />}
    </div>
  );
}
