import { render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import "../i18n/i18n";
import { ToastProvider } from "../toasts/ToastProvider";
import { ToastViewport } from "../toasts/ToastViewport";
import { PageRestartNotice } from "./PageRestartNotice";

const notice = /stopped unexpectedly and was loaded again/;

function renderNotice() {
  return render(
    <ToastProvider>
      <PageRestartNotice />
      <ToastViewport />
    </ToastProvider>,
  );
}

describe("the notice of a page loaded again", () => {
  afterEach(() => window.history.replaceState(null, "", "/"));

  it("tells once that the page was loaded again, and drops the mark from the address", () => {
    window.history.replaceState(null, "", "/index.html?restarted#top");
    const first = renderNotice();
    expect(screen.getByText(notice)).toBeInTheDocument();
    expect(window.location.search).toBe("");
    expect(window.location.pathname).toBe("/index.html");
    expect(window.location.hash).toBe("#top");
    first.unmount();
    // The same document drawn again (a reload of the page) says nothing.
    renderNotice();
    expect(screen.queryByText(notice)).toBeNull();
  });

  it("says nothing on an ordinary start", () => {
    window.history.replaceState(null, "", "/index.html");
    renderNotice();
    expect(screen.queryByText(notice)).toBeNull();
  });
});
