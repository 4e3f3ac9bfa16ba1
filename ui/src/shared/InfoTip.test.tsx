import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it } from "vitest";
import { ModalLayer } from "../modal/ModalLayer";
import { InfoTip } from "./InfoTip";

function TipBesideADialog() {
  const [open, setOpen] = useState(false);
  return (
    <>
      <InfoTip label="About backups" title="Backups" text="Last backup: yesterday" />
      <button type="button" onClick={() => setOpen(true)}>
        Open dialog
      </button>
      {open && (
        <ModalLayer onBackdropClick={() => setOpen(false)}>
          <p>Dialog</p>
        </ModalLayer>
      )}
    </>
  );
}

describe("the info tip", () => {
  it("shows on hover and gives way when a dialog opens over the page", () => {
    render(<TipBesideADialog />);
    const tip = screen.getByRole("tooltip", { hidden: true });
    fireEvent.mouseEnter(screen.getByRole("button", { name: "About backups" }));
    expect(tip).toHaveAttribute("data-shown", "true");
    // The pointer never left the tip: the dialog alone hides it.
    fireEvent.click(screen.getByRole("button", { name: "Open dialog" }));
    expect(screen.getByText("Dialog")).toBeInTheDocument();
    expect(tip).toHaveAttribute("data-shown", "false");
  });
});
