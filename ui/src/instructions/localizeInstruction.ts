// Shows a stored instruction in the page's language. The core stores every
// instruction in English in a few fixed sentence forms; a text of one of
// those forms is rebuilt from the "recording" texts, any other text is
// returned exactly as given.
import { INSTRUCTION_CONTROL_TYPES } from "./controlTypes";

export type Translate = (key: string, values?: Record<string, string>) => string;

const FIXED_TEXTS: Record<string, string> = {
  "Manual Step": "recording.manualStep",
  "Performed action": "recording.performedAction",
  "Click here:": "recording.clickHere",
  "Double click here:": "recording.doubleClickHere",
  "Right click here:": "recording.rightClickHere",
};

const NEW_STEP = /^new (step|information|recording)$/i;

// A quoted part: no double quote inside. A rest: one or more characters, no line break.
const Q = '"([^"]*)"';
const REST = "([^\\r\\n]+)";
const VERBS = "(Click on|Double click on|Right click on|Action on)";

const NAMED_KEY: Record<string, string> = {
  "Click on": "recording.clickOnNamed",
  "Double click on": "recording.doubleClickOnNamed",
  "Right click on": "recording.rightClickOnNamed",
  "Action on": "recording.actionOnNamed",
};

const TYPE_KEY: Record<string, string> = {
  "Click on": "recording.clickOnThe",
  "Double click on": "recording.doubleClickOnThe",
  "Right click on": "recording.rightClickOnThe",
  "Action on": "recording.actionOnThe",
};

type Form = [RegExp, (m: RegExpExecArray, t: Translate) => string | null];

function controlType(rest: string, t: Translate): string | null {
  const key = INSTRUCTION_CONTROL_TYPES.get(rest.trim());
  return key === undefined ? null : t(key);
}

// Tried in order; a form answering null does not fit and the next is tried.
const FORMS: Form[] = [
  [new RegExp(`^Type: ${Q} in ${Q}$`), (m, t) => t("recording.typeInField", { text: m[1], field: m[2] })],
  [new RegExp(`^Type: ${Q}$`), (m, t) => t("recording.typeOnly", { text: m[1] })],
  [new RegExp(`^Shortcut: ${Q} in ${Q}$`), (m, t) => t("recording.shortcutInField", { keys: m[1], field: m[2] })],
  [new RegExp(`^Shortcut: ${REST}$`), (m, t) => t("recording.shortcut", { keys: m[1].trim() })],
  [new RegExp(`^Press: ${Q} in ${Q}$`), (m, t) => t("recording.pressInField", { key: m[1], field: m[2] })],
  [
    new RegExp(`^Press: ${Q} in the ${REST}$`),
    (m, t) => {
      const type = controlType(m[2], t);
      return type === null ? null : t("recording.pressInThe", { key: m[1], controlType: type });
    },
  ],
  [new RegExp(`^Press: ${REST}$`), (m, t) => t("recording.press", { key: m[1] })],
  [new RegExp(`^${VERBS}: ${Q}$`), (m, t) => t(NAMED_KEY[m[1]], { name: m[2] })],
  [
    new RegExp(`^${VERBS} the ${REST}$`),
    (m, t) => {
      const type = controlType(m[2], t);
      return type === null ? null : t(TYPE_KEY[m[1]], { type });
    },
  ],
];

export function localizeInstruction(text: string, t: Translate): string {
  const trimmed = text.trim();
  if (trimmed === "") return "";
  const fixed = FIXED_TEXTS[trimmed];
  if (fixed !== undefined) return t(fixed);
  const newStep = NEW_STEP.exec(trimmed);
  if (newStep) return t(`recording.newStep.${newStep[1].toLowerCase()}`);
  for (const [pattern, build] of FORMS) {
    const match = pattern.exec(trimmed);
    const result = match ? build(match, t) : null;
    if (result !== null) return result;
  }
  return text;
}
