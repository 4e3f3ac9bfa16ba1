// The page-wide stack of open modal layers, newest last. Screens consult
// isAnyModalOpen() before acting on their keyboard shortcuts; only the
// topmost layer keeps the focus and receives the keys.
const openLayers: symbol[] = [];
let savedBodyOverflow = "";

export function isAnyModalOpen(): boolean {
  return openLayers.length > 0;
}

export function openLayerCount(): number {
  return openLayers.length;
}

export function isTopLayer(layer: symbol): boolean {
  return openLayers[openLayers.length - 1] === layer;
}

export function pushLayer(layer: symbol): void {
  if (openLayers.length === 0) {
    savedBodyOverflow = document.body.style.overflow;
    document.body.style.overflow = "hidden";
  }
  openLayers.push(layer);
}

export function removeLayer(layer: symbol): void {
  const index = openLayers.indexOf(layer);
  if (index >= 0) openLayers.splice(index, 1);
  if (openLayers.length === 0) document.body.style.overflow = savedBodyOverflow;
}
