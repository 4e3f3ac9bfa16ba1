// The part of a step card that holds the viewer, wired as the guide editor
// wires it: views stored through the core, a masked save stamped on the
// record so its screenshot is fetched again.
import { useState } from "react";
import { ScreenshotViewer } from "../ScreenshotViewer";
import { imageUrlGetter, type GetImageUrl } from "../imageUrl";
import { storeStepViewport, withMaskSaved } from "../stepViewport";
import type { ViewerStep } from "../../shared/viewerStep";

interface StepCardStandInProps {
  step: ViewerStep;
  storageRoot: string;
  libraryId?: string;
  getImageUrl?: GetImageUrl;
  onStep?: (step: ViewerStep) => void;
}

export function StepCardStandIn({ step: initial, storageRoot, libraryId = "local", getImageUrl, onStep }: StepCardStandInProps) {
  const [step, setStep] = useState(initial);
  const update = (next: ViewerStep) => {
    setStep(next);
    onStep?.(next);
  };
  return (
    <div data-testid={`card-${step.id}`} className="w-full max-w-[1014px]">
      <ScreenshotViewer
        step={step}
        getImageUrl={getImageUrl ?? imageUrlGetter(storageRoot)}
        onViewportChange={async (zoom, x, y) => {
          const stored = await storeStepViewport(step, zoom, x, y, libraryId);
          if (stored) update(stored);
        }}
        onMaskSaved={() => update(withMaskSaved(step))}
        libraryId={libraryId}
        annotationColor="#FFA500"
      />
    </div>
  );
}
