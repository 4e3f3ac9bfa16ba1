import { describe, expect, it } from "vitest";
import { linkifyPlainText } from "./linkifyPlainText";
import { splitTextIntoLinks, type TextSegment } from "./splitTextIntoLinks";

const text = (value: string): TextSegment => ({ kind: "text", value });
const link = (display: string, href: string): TextSegment => ({ kind: "link", display, href });

describe("splitTextIntoLinks", () => {
  it.each<[string, TextSegment[]]>([
    ["", []],
    ["Just text", [text("Just text")]],
    ["Open [www.example.com](www.example.com) today", [text("Open "), link("www.example.com", "https://www.example.com"), text(" today")]],
    ["https://a.io and b.nl", [link("https://a.io", "https://a.io"), text(" and "), link("b.nl", "https://b.nl")]],
    ["[Call](tel:+31201234567)", [link("Call", "tel:+31201234567")]],
    ["[Mail](MAILTO:ann@example.nl)", [link("Mail", "MAILTO:ann@example.nl")]],
    // A stored e-mail address opens as mail.
    ["Mail [ann@example.nl](ann@example.nl).", [text("Mail "), link("ann@example.nl", "mailto:ann@example.nl"), text(".")]],
    // Targets that are not web, mail or telephone stay plain text as stored.
    ["[Run](javascript:alert(1)) now", [text("[Run](javascript:alert(1)) now")]],
    ["[file](file:///etc/passwd)", [text("[file](file:///etc/passwd)")]],
    ["a [notes](notes.txt) b", [text("a [notes](notes.txt) b")]],
    ["<b>www.x.nl</b>", [text("<b>"), link("www.x.nl", "https://www.x.nl"), text("</b>")]],
  ])("%j", (input, expected) => {
    expect(splitTextIntoLinks(input)).toEqual(expected);
  });

  it("reads a linkified text back with the address as shown and as target", () => {
    expect(splitTextIntoLinks(linkifyPlainText("Visit www.example.com or ann@example.nl"))).toEqual([
      text("Visit "),
      link("www.example.com", "https://www.example.com"),
      text(" or "),
      link("ann@example.nl", "mailto:ann@example.nl"),
    ]);
  });
});
