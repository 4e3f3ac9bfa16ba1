import { describe, expect, it } from "vitest";
import { i18n } from "../i18n/i18n";
import { buildInstructionOverrides } from "./buildInstructionOverrides";
import { localizeInstruction, type Translate } from "./localizeInstruction";

const translate =
  (lng: "en" | "nl"): Translate =>
  (key, values) =>
    i18n.t(key, { ...values, lng });

// [stored text, Dutch result]; every row also comes back unchanged in English,
// except where the English column of the second table says otherwise.
const dutch: [string, string][] = [
  // Fixed texts, also with blanks around them.
  ["Manual Step", "Handmatige stap"],
  ["  Manual Step \n", "Handmatige stap"],
  ["Performed action", "Actie uitgevoerd"],
  ["Click here:", "Klik hier:"],
  ["Double click here:", "Dubbelklik hier:"],
  ["Right click here:", "Rechtermuisklik hier:"],
  ["Manual step", "Manual step"],
  // Inserted steps, in any case.
  ["New step", "Nieuwe stap"],
  ["New information", "Nieuwe informatie"],
  ["NEW STEP", "Nieuwe stap"],
  ["new Information", "Nieuwe informatie"],
  ["New Recording", "Nieuwe opname"],
  ["New  step", "New  step"],
  // Typing.
  ['Type: "hello" in "Search"', 'Typ: "hello" in "Search"'],
  ['Type: "hello"', 'Typ: "hello"'],
  ['Type: "hello" in the text field', 'Type: "hello" in the text field'],
  ['Type: "say "hi"" in "Chat"', 'Type: "say "hi"" in "Chat"'],
  ['Type: ""', 'Typ: ""'],
  // Shortcuts.
  ['Shortcut: "Ctrl + S" in "Editor"', 'Sneltoets: "Ctrl + S" in "Editor"'],
  ["Shortcut: Ctrl + C", "Sneltoets: Ctrl + C"],
  ["Shortcut:", "Shortcut:"],
  ['Shortcut: "Ctrl + "" in "X"', 'Sneltoets: "Ctrl + "" in "X"'],
  // Key presses.
  ['Press: "Enter" in "Password"', 'Druk op: "Enter" in "Password"'],
  ['Press: "Enter" in the text field', 'Druk op: "Enter" in de tekstveld'],
  ['Press: "Enter" in the ribbon', 'Druk op: "Enter" in the ribbon'],
  ["Press: Escape", "Druk op: Escape"],
  // Clicks on named and unnamed elements.
  ['Click on: "OK"', 'Klik op: "OK"'],
  ['Double click on: "Report.docx"', 'Dubbelklik op: "Report.docx"'],
  ['Right click on: "Desktop"', 'Rechtermuisklik op: "Desktop"'],
  ['Action on: "Volume"', 'Actie op: "Volume"'],
  ['Click on: ""', 'Klik op: ""'],
  ["Click on the radio button", "Klik op de keuzerondje"],
  ["Double click on the title bar", "Dubbelklik op de titelbalk"],
  ["Right click on the tree item", "Rechtermuisklik op de boomstructuur-item"],
  ["Action on the element", "Actie op de element"],
  ["Click on the ribbon", "Click on the ribbon"],
  ['Click on: "a "b" c"', 'Click on: "a "b" c"'],
  // Values go in as they are, placeholders and markup included.
  ['Click on: "{{name}} <b>"', 'Klik op: "{{name}} <b>"'],
  // Anything else, with its blanks kept.
  ["  Open the settings  ", "  Open the settings  "],
  ["   ", ""],
  ["", ""],
];

describe("localizeInstruction", () => {
  it.each(dutch)("%j in Dutch", (stored, expected) => {
    expect(localizeInstruction(stored, translate("nl"))).toBe(expected);
  });

  it.each([
    ["  Manual Step \n", "Manual Step"],
    ["NEW STEP", "New step"],
    ["Shortcut:  Ctrl + C ", "Shortcut: Ctrl + C"],
    ['Press: "Enter" in the  text field ', 'Press: "Enter" in the text field'],
    ["Click on the ribbon", "Click on the ribbon"],
    ["   ", ""],
  ])("%j in English", (stored, expected) => {
    expect(localizeInstruction(stored, translate("en"))).toBe(expected);
  });
});

describe("buildInstructionOverrides", () => {
  it("takes the edited text, else the recorded one, and leaves out steps without either", () => {
    const steps = [
      { id: "a", instruction_raw: 'Click on: "OK"', instruction_edited: null },
      { id: "b", instruction_raw: 'Click on: "OK"', instruction_edited: "" },
      { id: "c", instruction_raw: "New step", instruction_edited: "Press: Tab" },
      { id: "d", instruction_raw: null, instruction_edited: null },
      { id: "e", instruction_raw: "", instruction_edited: "" },
      { id: "f", instruction_raw: "Check the totals" },
    ];
    expect(buildInstructionOverrides(steps, translate("nl"))).toEqual({
      a: 'Klik op: "OK"',
      b: 'Klik op: "OK"',
      c: "Druk op: Tab",
      f: "Check the totals",
    });
  });
});
