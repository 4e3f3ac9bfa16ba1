import { act, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { isAnyModalOpen } from "../modal/modalStack";
import { MaskingDimLayer } from "./MaskingDimLayer";
import { maskingStore } from "./maskingStore";

afterEach(() => maskingStore.setState({ activeMaskingId: null }));

const wheel = () => window.dispatchEvent(new WheelEvent("wheel", { cancelable: true, deltaY: 100 }));

describe("MaskingDimLayer", () => {
  it("dims, holds the page and stops scrolling only while a screenshot is masked", () => {
    render(<MaskingDimLayer />);
    expect(screen.queryByTestId("modal-backdrop")).toBeNull();
    expect(wheel()).toBe(true);

    act(() => maskingStore.getState().setActiveMaskingId("step-1"));
    expect(screen.getByTestId("modal-backdrop")).toBeInTheDocument();
    expect(isAnyModalOpen()).toBe(true);
    expect(document.body.style.overflow).toBe("hidden");
    expect(wheel()).toBe(false);
    expect(window.dispatchEvent(new Event("touchmove", { cancelable: true }))).toBe(false);
    // Escape and clicks do not close it: only the masking ends it.
    act(() => {
      document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
      screen.getByTestId("modal-backdrop").click();
    });
    expect(screen.getByTestId("modal-backdrop")).toBeInTheDocument();

    act(() => maskingStore.getState().setActiveMaskingId(null));
    expect(screen.queryByTestId("modal-backdrop")).toBeNull();
    expect(isAnyModalOpen()).toBe(false);
    expect(wheel()).toBe(true);
  });
});
