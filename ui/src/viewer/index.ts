export { ScreenshotViewer, type ScreenshotViewerProps } from "./ScreenshotViewer";
export { imageUrlGetter, stepImageFilePath, stepImageUrl, type GetImageUrl } from "./imageUrl";
export { storeStepViewport, withMaskSaved } from "./stepViewport";
export type { ViewerStep } from "../shared/viewerStep";
