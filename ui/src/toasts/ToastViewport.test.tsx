import { act, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { ToastProvider, useToast } from "./ToastProvider";
import { ToastViewport } from "./ToastViewport";

function renderToasts() {
  let api!: ReturnType<typeof useToast>;
  function Capture() {
    api = useToast();
    return null;
  }
  render(
    <ToastProvider>
      <Capture />
      <ToastViewport />
    </ToastProvider>,
  );
  return () => api;
}

describe("toasts", () => {
  it("fail outside their provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(() => useToast())).toThrow("useToast must be used within ToastProvider");
  });

  it("default to an error toast that leaves after 6 s", () => {
    vi.useFakeTimers();
    const api = renderToasts();
    act(() => api().showToast("Export failed"));
    expect(api().toasts).toMatchObject([{ message: "Export failed", tone: "error", autoDismissMs: 6000 }]);
    expect(api().toasts[0].id).toMatch(/^\d+-[0-9a-z]{7}$/);
    act(() => vi.advanceTimersByTime(5999));
    expect(screen.getByText("Export failed")).toBeInTheDocument();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.queryByText("Export failed")).toBeNull();
    expect(screen.queryByTestId("toast-viewport")).toBeNull();
  });

  it("keep a toast with no time until it is closed", () => {
    vi.useFakeTimers();
    const api = renderToasts();
    act(() => api().showToast("Stays", "warning", 0));
    act(() => vi.advanceTimersByTime(60_000));
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(api().toasts).toEqual([]);
    act(() => api().dismissToast("gone-already"));
    expect(api().toasts).toEqual([]);
  });

  it("stack oldest first with an icon by tone and the line breaks kept", () => {
    const api = renderToasts();
    act(() => {
      api().showToast("one", "success");
      api().showToast("two\nlines", "warning");
      api().showToast("three", "something else");
    });
    const items = screen.getAllByRole("status");
    expect(items.map((item) => item.textContent)).toEqual(["one", "two\nlines", "three"]);
    expect(items.map((item) => item.querySelector("[data-tone]")?.getAttribute("data-tone"))).toEqual(["success", "warning", "info"]);
    expect(screen.getByTestId("toast-viewport")).toHaveAttribute("aria-live", "polite");
  });
});

