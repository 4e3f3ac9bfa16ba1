import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { ConfirmModal } from "./ConfirmModal";

function renderConfirm(overrides: Partial<Parameters<typeof ConfirmModal>[0]> = {}) {
  const props = {
    isOpen: true,
    title: "Delete guide?",
    message: "This cannot be undone.\nAll steps go too.",
    onConfirm: vi.fn(),
    onCancel: vi.fn(),
    ...overrides,
  };
  render(<ConfirmModal {...props} />);
  return props;
}

describe("ConfirmModal", () => {
  it("draws nothing while closed", () => {
    renderConfirm({ isOpen: false });
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("shows the title as the dialog's label, the message and the default buttons", () => {
    renderConfirm();
    expect(screen.getByRole("dialog", { name: "Delete guide?" })).toBeInTheDocument();
    expect(screen.getByText(/This cannot be undone./)).toHaveClass("whitespace-pre-line");
    expect(screen.getByRole("button", { name: "Confirm" })).toHaveClass("bg-danger-strong");
    expect(screen.getByRole("button", { name: "Cancel" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Close" })).toBeInTheDocument();
  });

  it("focuses the confirm button first so that Enter confirms", async () => {
    renderConfirm({ confirmLabel: "Stop and quit" });
    await waitFor(() => expect(screen.getByRole("button", { name: "Stop and quit" })).toHaveFocus());
  });

  it("keeps the Tab order close, cancel, confirm", () => {
    renderConfirm();
    const close = screen.getByRole("button", { name: "Close" });
    const confirm = screen.getByRole("button", { name: "Confirm" });
    confirm.focus();
    fireEvent.keyDown(confirm, { key: "Tab" });
    expect(close).toHaveFocus();
    fireEvent.keyDown(close, { key: "Tab", shiftKey: true });
    expect(confirm).toHaveFocus();
  });

  it("calls onCancel from the close and cancel buttons, Escape and the dimmed area", () => {
    const props = renderConfirm();
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    fireEvent.keyDown(screen.getByRole("button", { name: "Cancel" }), { key: "Escape" });
    fireEvent.click(screen.getByTestId("modal-backdrop"));
    expect(props.onCancel).toHaveBeenCalledTimes(4);
    expect(props.onConfirm).not.toHaveBeenCalled();
  });

  it("calls onConfirm once per click and stays open until the caller closes it", () => {
    const props = renderConfirm({ isDanger: false });
    const confirm = screen.getByRole("button", { name: "Confirm" });
    expect(confirm).toHaveClass("bg-accent-600");
    fireEvent.click(confirm);
    expect(props.onConfirm).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("dialog")).toBeInTheDocument();
  });

  it("confirms on Enter when the focus is on the panel itself", () => {
    const props = renderConfirm();
    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Enter" });
    expect(props.onConfirm).toHaveBeenCalledTimes(1);
  });
});
