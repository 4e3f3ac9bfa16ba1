import { describe, expect, it } from "vitest";
import { linkifyPlainText } from "./linkifyPlainText";

describe("linkifyPlainText", () => {
  it.each([
    ["", ""],
    ["No links here.", "No links here."],
    ["Open www.example.com today", "Open [www.example.com](www.example.com) today"],
    ["See https://example.com/a.", "See [https://example.com/a](https://example.com/a)."],
    ["Mail ann@example.nl or call", "Mail [ann@example.nl](ann@example.nl) or call"],
    ["Go to tesmora.com/docs, then", "Go to [tesmora.com/docs](tesmora.com/docs), then"],
    ["(https://example.com)", "([https://example.com](https://example.com))"],
    ["Already [Docs](www.example.com) linked", "Already [Docs](www.example.com) linked"],
    ["Ends example.com.", "Ends example.com."],
    ["readme.txt", "readme.txt"],
  ])("%j", (text, expected) => {
    expect(linkifyPlainText(text)).toBe(expected);
  });

  it("changes nothing the second time", () => {
    const once = linkifyPlainText("Open www.example.com and mail ann@example.nl");
    expect(linkifyPlainText(once)).toBe(once);
  });
});
