import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { startSimulatedCore } from "../testing/simulatedCore";
import { ExportProgressOverlay, type ExportProgressOverlayProps } from "./ExportProgressOverlay";

function show(props: Partial<ExportProgressOverlayProps>) {
  startSimulatedCore();
  const onClose = vi.fn();
  render(<ExportProgressOverlay exportProgress={null} lastExportPath={null} onClose={onClose} {...props} />);
  return onClose;
}

const panel = () => screen.queryByTestId("export-progress");
const buttons = () => screen.queryAllByRole("button").map((b) => b.textContent);
const escape = () => fireEvent.keyDown(panel()!, { key: "Escape" });

describe("ExportProgressOverlay", () => {
  it.each([
    [null, null, []],
    [0, "0%", []],
    [0.985, "99%", []],
    [0.99, "99%", []],
  ])("at %s shows %s and no way out", (progress, centre, expected) => {
    const onClose = show({ exportProgress: progress, lastExportPath: "/tmp/a.pdf" });
    if (centre === null) {
      expect(panel()).toBeNull();
      return;
    }
    expect(screen.getByText(centre)).toBeInTheDocument();
    expect(buttons()).toEqual(expected);
    escape();
    fireEvent.click(screen.getByTestId("modal-backdrop"));
    expect(onClose).not.toHaveBeenCalled();
  });

  it.each([
    // lastExportPath, suppress, hint: buttons, extra line, Escape closes
    ["/tmp/out", false, "", ["Open Folder", "Close"], false, true],
    ["/tmp/out", true, "Wait for the restart", ["Open Folder", "Close"], false, true],
    [null, false, "", ["Close"], false, true],
    [null, true, "Wait for the restart", [], true, false],
    [null, true, "   ", [], false, false],
  ])("complete with path %s, suppressed %s, hint %j", (path, suppress, hint, expectedButtons, hintShown, escapeCloses) => {
    const onClose = show({
      exportProgress: 1,
      lastExportPath: path,
      suppressDismissAfterComplete: suppress,
      waitHintComplete: hint,
      titleComplete: "Backup complete",
      subtextComplete: "Saved",
    });
    expect(screen.getByText("Backup complete")).toBeInTheDocument();
    expect(screen.getByText("Saved")).toBeInTheDocument();
    expect(screen.getByTestId("export-complete-check")).toBeInTheDocument();
    expect(buttons()).toEqual(expectedButtons);
    expect(screen.queryByText("Wait for the restart") !== null).toBe(hintShown);
    escape();
    expect(onClose).toHaveBeenCalledTimes(escapeCloses ? 1 : 0);
  });

  it("uses the texts it is given while running and finishing", () => {
    show({ exportProgress: 0.995, titleExporting: "Exporting guides", subtextFinishing: "Finalizing in selected folder…" });
    expect(screen.getByRole("heading").textContent).toBe("Exporting guides");
    expect(screen.getByText("Finalizing in selected folder…")).toBeInTheDocument();
  });
});
