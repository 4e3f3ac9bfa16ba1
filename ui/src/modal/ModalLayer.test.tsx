import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { ModalLayer, type ModalLayerProps } from "./ModalLayer";
import { isAnyModalOpen, openLayerCount } from "./modalStack";

function Dialog(props: Partial<ModalLayerProps>) {
  return (
    <ModalLayer {...props}>
      <button type="button">first</button>
      <input aria-label="name" type="text" />
      <input aria-label="agree" type="checkbox" />
      <button type="button" disabled>
        disabled
      </button>
      <button type="button">last</button>
    </ModalLayer>
  );
}

function Opener({ layer }: { layer: Partial<ModalLayerProps> }) {
  const [open, setOpen] = useState(false);
  return (
    <div>
      <button type="button" onClick={() => setOpen(true)}>
        open
      </button>
      {open && <Dialog {...layer} onEscape={() => setOpen(false)} />}
    </div>
  );
}

describe("ModalLayer", () => {
  it("counts open layers and locks scrolling until the last one closes", () => {
    const first = render(<Dialog />);
    const second = render(<Dialog />);
    expect(openLayerCount()).toBe(2);
    expect(document.body.style.overflow).toBe("hidden");
    first.unmount();
    expect(isAnyModalOpen()).toBe(true);
    expect(document.body.style.overflow).toBe("hidden");
    second.unmount();
    expect(isAnyModalOpen()).toBe(false);
    expect(document.body.style.overflow).toBe("");
  });

  it("focuses the first focusable element, or the panel when there is none", async () => {
    const { unmount } = render(<Dialog />);
    await waitFor(() => expect(screen.getByText("first")).toHaveFocus());
    unmount();
    render(
      <ModalLayer>
        <p>nothing to focus</p>
      </ModalLayer>,
    );
    await waitFor(() => expect(screen.getByRole("dialog")).toHaveFocus());
    expect(screen.getByRole("dialog")).toHaveAttribute("tabindex", "-1");
  });

  it("focuses the preferred element when one is given", async () => {
    function Preferred() {
      const [ref] = useState(() => ({ current: null as HTMLElement | null }));
      return (
        <ModalLayer initialFocusRef={ref}>
          <button type="button">close</button>
          <button type="button" ref={(el) => void (ref.current = el)}>
            confirm
          </button>
        </ModalLayer>
      );
    }
    render(<Preferred />);
    await waitFor(() => expect(screen.getByText("confirm")).toHaveFocus());
  });

  it("returns the focus to the opener after Escape", async () => {
    render(<Opener layer={{}} />);
    const opener = screen.getByText("open");
    opener.focus();
    fireEvent.click(opener);
    await waitFor(() => expect(screen.getByText("first")).toHaveFocus());
    fireEvent.keyDown(screen.getByText("first"), { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(opener).toHaveFocus();
  });

  it("wraps Tab and Shift+Tab, skipping disabled elements", () => {
    render(<Dialog />);
    const first = screen.getByText("first");
    const last = screen.getByText("last");
    last.focus();
    expect(fireEvent.keyDown(last, { key: "Tab" })).toBe(false);
    expect(first).toHaveFocus();
    expect(fireEvent.keyDown(first, { key: "Tab", shiftKey: true })).toBe(false);
    expect(last).toHaveFocus();
    // In the middle, Tab is left to the browser.
    expect(fireEvent.keyDown(screen.getByLabelText("name"), { key: "Tab" })).toBe(true);
  });

  it.each([
    ["a text field", "name", 0],
    ["a checkbox", "agree", 1],
  ])("Enter in %s calls the Enter action %i times", (_name, label, calls) => {
    const onEnter = vi.fn();
    render(<Dialog onEnter={onEnter} />);
    fireEvent.keyDown(screen.getByLabelText(label), { key: "Enter" });
    expect(onEnter).toHaveBeenCalledTimes(calls);
  });

  it("leaves Enter on a button to the button", () => {
    const onEnter = vi.fn();
    render(<Dialog onEnter={onEnter} />);
    expect(fireEvent.keyDown(screen.getByText("first"), { key: "Enter" })).toBe(true);
    expect(onEnter).not.toHaveBeenCalled();
  });

  it.each([
    ["onEscape", { onEscape: vi.fn() }, "onEscape", 1],
    ["onBackdropClick as the Escape action", { onBackdropClick: vi.fn() }, "onBackdropClick", 1],
    ["closeOnEscape false", { onEscape: vi.fn(), closeOnEscape: false }, "onEscape", 0],
  ] as const)("Escape with %s", (_name, props, action, calls) => {
    render(<Dialog {...props} />);
    fireEvent.keyDown(screen.getByText("first"), { key: "Escape" });
    expect(props[action as keyof typeof props]).toHaveBeenCalledTimes(calls);
  });

  it("keeps keys from reaching the screen behind", () => {
    const shortcut = vi.fn();
    render(
      <div>
        <input aria-label="behind" onKeyDown={shortcut} />
        <Dialog />
      </div>,
    );
    const behind = screen.getByLabelText("behind");
    expect(fireEvent.keyDown(behind, { key: "n" })).toBe(false);
    expect(shortcut).not.toHaveBeenCalled();
  });

  it("moves focus that leaves the panel back into it", () => {
    render(
      <div>
        <button type="button">behind</button>
        <Dialog />
      </div>,
    );
    screen.getByText("behind").focus();
    expect(screen.getByText("first")).toHaveFocus();
  });

  it("calls onBackdropClick for the dimmed area only", () => {
    const onBackdropClick = vi.fn();
    render(<Dialog onBackdropClick={onBackdropClick} />);
    fireEvent.click(screen.getByText("first"));
    fireEvent.click(screen.getByRole("dialog"));
    expect(onBackdropClick).not.toHaveBeenCalled();
    fireEvent.click(screen.getByTestId("modal-backdrop"));
    expect(onBackdropClick).toHaveBeenCalledTimes(1);
  });

  it("gives the keys to the topmost of two layers", () => {
    const lower = vi.fn();
    const upper = vi.fn();
    render(<Dialog onEscape={lower} />);
    render(
      <ModalLayer onEscape={upper}>
        <button type="button">upper</button>
      </ModalLayer>,
    );
    fireEvent.keyDown(screen.getByText("upper"), { key: "Escape" });
    expect(upper).toHaveBeenCalledTimes(1);
    expect(lower).not.toHaveBeenCalled();
  });
});
