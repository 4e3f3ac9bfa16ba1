import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { settle, startSimulatedCore } from "../testing/simulatedCore";
import { LinkedText } from "./LinkedText";

describe("LinkedText", () => {
  it("opens a link through the shell and keeps the click from the text around it", async () => {
    const core = startSimulatedCore();
    const around = vi.fn();
    render(
      <p onClick={around}>
        <LinkedText text="Mail [ann@example.nl](ann@example.nl) or [Docs](www.example.com)" />
      </p>,
    );
    fireEvent.click(screen.getByRole("link", { name: "ann@example.nl" }));
    fireEvent.click(screen.getByRole("link", { name: "Docs" }));
    await settle();
    expect(around).not.toHaveBeenCalled();
    expect(core.callsOf("plugin:opener|open_url")).toEqual([{ url: "mailto:ann@example.nl" }, { url: "https://www.example.com" }]);
  });

  it("draws markup and refused targets as plain text", () => {
    startSimulatedCore();
    const { container } = render(<LinkedText text='<img src=x onerror="alert(1)"> [Run](javascript:alert(1))' />);
    expect(container.querySelector("img")).toBeNull();
    expect(screen.queryByRole("link")).toBeNull();
    expect(container).toHaveTextContent('<img src=x onerror="alert(1)"> [Run](javascript:alert(1))');
  });
});
