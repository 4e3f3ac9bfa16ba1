import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { i18n } from "../i18n/i18n";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { UpdateVersionCard } from "./UpdateVersionCard";

describe("UpdateVersionCard", () => {
  it.each([
    ["v1.2.0 ", "2026-03-05T00:00:00.000Z", "en", "1.2.0", "Released March 5, 2026"],
    ["V2.0.0", "2026-03-05T00:00:00.000Z", "nl", "2.0.0", "Uitgebracht op 5 maart 2026"],
    ["1.3.0", "next spring", "en", "1.3.0", "Released next spring"],
    ["1.4.0", null, "en", "1.4.0", "Release date not listed"],
  ])("%j released %j in %s", async (version, releasedAt, language, shown, dateLine) => {
    await i18n.changeLanguage(language);
    render(<UpdateVersionCard version={version} releasedAt={releasedAt} />);
    expect(screen.getByText(shown)).toBeInTheDocument();
    expect(screen.getByText(dateLine)).toBeInTheDocument();
  });

  it("hides its label on request and shows the unread dot", () => {
    const { rerender } = render(<UpdateVersionCard version="1.0.1" releasedAt={null} unreadDot />);
    expect(screen.getByText("New version available")).toBeInTheDocument();
    expect(screen.getByTestId("unread-dot")).toBeInTheDocument();
    rerender(<UpdateVersionCard version="1.0.1" releasedAt={null} hideLabel />);
    expect(screen.queryByText("New version available")).toBeNull();
  });

  it("opens the changelog without the click reaching its surroundings", async () => {
    const core = startSimulatedCore();
    const outer = vi.fn();
    render(
      <div onClick={outer}>
        <UpdateVersionCard version="1.0.1" releasedAt={null} />
      </div>,
    );
    fireEvent.click(screen.getByRole("button", { name: "Release notes" }));
    await settle();
    expect(core.callsOf("plugin:opener|open_url")).toEqual([{ url: "https://www.tesmora.com/changelog.html" }]);
    expect(outer).not.toHaveBeenCalled();
  });
});
