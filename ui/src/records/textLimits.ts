// The longest texts the core stores, counted in characters; the page's
// inputs allow no more. The core counts code points and an input's limit
// counts UTF-16 units, which are never fewer, so a text the page lets
// through is never refused for its length.
export const MAX_GUIDE_TITLE_CHARS = 1_000;
export const MAX_GUIDE_DESCRIPTION_CHARS = 50_000;
export const MAX_INSTRUCTION_CHARS = 50_000;
export const MAX_STEP_DESCRIPTION_CHARS = 50_000;
