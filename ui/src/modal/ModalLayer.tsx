import { useLayoutEffect, useRef, type ReactNode, type RefObject } from "react";
import { createPortal } from "react-dom";
import { focusableIn, keepsEnter } from "./focusable";
import { isTopLayer, pushLayer, removeLayer } from "./modalStack";

// Sent on the document as a modal layer opens: what floats over the page
// (tooltips) gives way, instead of standing over the layer with stale text.
export const MODAL_OPENED_EVENT = "tesmora-modal-opened";

export interface ModalLayerProps {
  children: ReactNode;
  onBackdropClick?: () => void;
  onEscape?: () => void;
  closeOnEscape?: boolean;
  onEnter?: () => void;
  // The element to focus when the layer appears; else the first focusable one.
  initialFocusRef?: RefObject<HTMLElement | null>;
  backdropClassName?: string;
  panelClassName?: string;
  zIndex?: number;
  role?: string;
  ariaLabelledby?: string;
  ariaDescribedby?: string;
}

function focusInto(panel: HTMLElement, preferred?: HTMLElement | null): void {
  const target = preferred && panel.contains(preferred) ? preferred : focusableIn(panel)[0];
  (target ?? panel).focus();
}

// The panel itself holds the focus after a click on its own text (it takes
// the focus then, as its tab index allows): Tab goes on to its first
// control and Shift+Tab to its last, never out of the dialog.
function trapTab(event: KeyboardEvent, panel: HTMLElement, target: EventTarget | null): void {
  const items = focusableIn(panel);
  if (items.length === 0) {
    event.preventDefault();
    return;
  }
  const first = items[0];
  const last = items[items.length - 1];
  if (target === panel) {
    event.preventDefault();
    (event.shiftKey ? last : first).focus();
  } else if (event.shiftKey && target === first) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && target === last) {
    event.preventDefault();
    first.focus();
  }
}

// Dims the window behind a dialog, keeps focus and keys inside it, stops the
// page from scrolling and maps Escape, Enter and a click beside the dialog to
// the dialog's own actions.
export function ModalLayer(props: ModalLayerProps) {
  const panelRef = useRef<HTMLDivElement>(null);
  const latest = useRef(props);
  latest.current = props;

  // Set up before the layer is first painted: the focus is inside it as it
  // appears, so a key pressed at once (Enter on a confirmation) is not lost
  // outside it. A second look on the next frame catches content drawn later.
  useLayoutEffect(() => {
    const layer = Symbol("modal-layer");
    const opener = document.activeElement;
    const panel = panelRef.current!;
    pushLayer(layer);
    document.dispatchEvent(new Event(MODAL_OPENED_EVENT));
    focusInto(panel, latest.current.initialFocusRef?.current);
    const frame = requestAnimationFrame(() => {
      const focused = document.activeElement;
      if (!(focused instanceof Node && panel.contains(focused))) focusInto(panel, latest.current.initialFocusRef?.current);
    });

    const onKeyDown = (event: KeyboardEvent) => {
      if (!isTopLayer(layer)) return;
      // A key with the focus nowhere (on the page body) is the dialog's: its
      // panel takes the focus back and the key acts as if pressed there.
      const nowhere = event.target === document.body || event.target === document.documentElement;
      if (nowhere) panel.focus();
      if (!nowhere && (!(event.target instanceof Node) || !panel.contains(event.target))) {
        event.preventDefault();
        event.stopPropagation();
        return;
      }
      const target = nowhere ? panel : event.target;
      const { onEscape, onBackdropClick, closeOnEscape, onEnter } = latest.current;
      const escapeAction = onEscape ?? onBackdropClick;
      if (event.key === "Tab") trapTab(event, panel, target);
      else if (event.key === "Escape" && escapeAction && closeOnEscape !== false) {
        event.preventDefault();
        event.stopPropagation();
        escapeAction();
      } else if (event.key === "Enter" && onEnter && !keepsEnter(target)) {
        event.preventDefault();
        event.stopPropagation();
        onEnter();
      }
    };
    const onFocusIn = (event: FocusEvent) => {
      if (!isTopLayer(layer)) return;
      if (event.target instanceof Node && panel.contains(event.target)) return;
      event.stopPropagation();
      focusInto(panel);
    };
    // Focus that leaves for nowhere (the element holding it was removed or
    // disabled, or a press fell on something that takes no focus) comes
    // back to the panel; no focus event arrives for the page body.
    const onFocusOut = (event: FocusEvent) => {
      if (!isTopLayer(layer) || event.relatedTarget !== null) return;
      queueMicrotask(() => {
        const focused = document.activeElement;
        if (isTopLayer(layer) && (focused === null || focused === document.body)) panel.focus();
      });
    };
    document.addEventListener("keydown", onKeyDown, true);
    document.addEventListener("focusin", onFocusIn, true);
    document.addEventListener("focusout", onFocusOut, true);

    return () => {
      cancelAnimationFrame(frame);
      removeLayer(layer);
      document.removeEventListener("keydown", onKeyDown, true);
      document.removeEventListener("focusin", onFocusIn, true);
      document.removeEventListener("focusout", onFocusOut, true);
      if (opener instanceof HTMLElement && opener.isConnected) opener.focus();
    };
  }, []);

  const { children, onBackdropClick, backdropClassName, panelClassName, zIndex = 100 } = props;
  return createPortal(
    <div
      data-testid="modal-backdrop"
      className={`fixed inset-0 flex items-center justify-center bg-[#062640]/70 p-4 backdrop-blur-[12px] dark:bg-black/70 ${backdropClassName ?? ""}`}
      style={{ zIndex }}
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) event.preventDefault();
      }}
      onClick={(event) => {
        if (event.target === event.currentTarget) onBackdropClick?.();
      }}
    >
      <div
        ref={panelRef}
        role={props.role ?? "dialog"}
        aria-modal="true"
        aria-labelledby={props.ariaLabelledby}
        aria-describedby={props.ariaDescribedby}
        tabIndex={-1}
        className={`max-h-full outline-none ${panelClassName ?? ""}`}
      >
        {children}
      </div>
    </div>,
    document.body,
  );
}
