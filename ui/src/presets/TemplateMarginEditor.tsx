import { useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from "react";
import { useTranslation } from "react-i18next";
import { clampTemplateMargins, draggedMargins } from "./templateMargins";

export interface TemplateMarginEditorProps {
  imageUrl: string;
  headerHeight: number;
  footerHeight: number;
  onMarginsChange: (header: number, footer: number) => void;
}

// A line can be grabbed this far above or below it.
const GRAB_PX = 12;

// An A4 page with the template image and the header and footer lines, which
// the user drags to set the bands.
export function TemplateMarginEditor({ imageUrl, headerHeight, footerHeight, onMarginsChange }: TemplateMarginEditorProps) {
  const { t } = useTranslation();
  const pageRef = useRef<HTMLDivElement>(null);
  const [dragging, setDragging] = useState<"header" | "footer" | null>(null);
  const latest = useRef({ headerHeight, footerHeight, onMarginsChange });
  latest.current = { headerHeight, footerHeight, onMarginsChange };

  // Heights outside the rules are brought inside them at once.
  useEffect(() => {
    const clamped = clampTemplateMargins(headerHeight, footerHeight);
    if (clamped.header !== headerHeight || clamped.footer !== footerHeight) onMarginsChange(clamped.header, clamped.footer);
  }, [headerHeight, footerHeight, onMarginsChange]);

  useEffect(() => {
    if (dragging === null) return;
    const onMove = (event: MouseEvent) => {
      const page = pageRef.current;
      if (!page) return;
      const box = page.getBoundingClientRect();
      if (box.height <= 0) return;
      const y = ((event.clientY - box.top) / box.height) * 100;
      const { headerHeight: h, footerHeight: f, onMarginsChange: change } = latest.current;
      const next = draggedMargins(dragging, y, h, f);
      change(next.header, next.footer);
    };
    const onUp = () => setDragging(null);
    window.addEventListener("mousemove", onMove);
    window.addEventListener("mouseup", onUp);
    return () => {
      window.removeEventListener("mousemove", onMove);
      window.removeEventListener("mouseup", onUp);
    };
  }, [dragging]);

  const startDrag = (line: "header" | "footer") => (event: ReactMouseEvent) => {
    if (event.button !== 0) return;
    event.preventDefault();
    setDragging(line);
  };

  const grab = { height: GRAB_PX * 2, marginTop: -GRAB_PX };
  return (
    <div className="flex h-full w-full items-center justify-center">
      <div
        ref={pageRef}
        data-testid="template-page"
        className="relative max-h-full max-w-full bg-white shadow-md select-none"
        style={{ aspectRatio: "210 / 297", height: "100%" }}
      >
        <img src={imageUrl} alt={t("settings.export.templateCanvasAlt")} draggable={false} className="absolute inset-0 h-full w-full object-contain" />
        <div
          aria-hidden="true"
          className="absolute right-0 left-0 border-y border-dashed border-accent-500 bg-accent-500/10"
          style={{ top: `${headerHeight}%`, bottom: `${footerHeight}%` }}
        />
        <div data-testid="header-line" className="absolute right-0 left-0 cursor-ns-resize" style={{ top: `${headerHeight}%`, ...grab }} onMouseDown={startDrag("header")}>
          <div className="absolute top-1/2 right-0 left-0 border-t-2 border-accent-600" />
          <span className="absolute bottom-1/2 left-1/2 mb-1 -translate-x-1/2 rounded bg-accent-600 px-2 py-0.5 text-xs whitespace-nowrap text-white">
            {t("settings.export.templateHeaderHeight")}: {headerHeight.toFixed(2)}%
          </span>
        </div>
        <div data-testid="footer-line" className="absolute right-0 left-0 cursor-ns-resize" style={{ top: `${100 - footerHeight}%`, ...grab }} onMouseDown={startDrag("footer")}>
          <div className="absolute top-1/2 right-0 left-0 border-t-2 border-accent-600" />
          <span className="absolute top-1/2 left-1/2 mt-1 -translate-x-1/2 rounded bg-accent-600 px-2 py-0.5 text-xs whitespace-nowrap text-white">
            {t("settings.export.templateFooterHeight")}: {footerHeight.toFixed(2)}%
          </span>
        </div>
      </div>
    </div>
  );
}
