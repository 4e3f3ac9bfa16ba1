// The web view's own context menu and right-button defaults are not part of
// the program: cancel them everywhere in the window.
export function suppressContextMenu(): () => void {
  const cancelMenu = (event: Event) => event.preventDefault();
  const cancelRightPress = (event: MouseEvent) => {
    if (event.button === 2) event.preventDefault();
  };
  document.addEventListener("contextmenu", cancelMenu, true);
  document.addEventListener("mousedown", cancelRightPress, true);
  return () => {
    document.removeEventListener("contextmenu", cancelMenu, true);
    document.removeEventListener("mousedown", cancelRightPress, true);
  };
}
