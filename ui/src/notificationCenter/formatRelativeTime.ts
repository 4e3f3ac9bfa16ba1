// The age of an entry in the UI language, with the language's own words for
// one unit ("yesterday", "now"). Math.round sends halves towards the future.
const steps: [Intl.RelativeTimeFormatUnit, number, number][] = [
  // unit, divisor from the previous unit, limit in size below which it is used
  ["second", 1, 60],
  ["minute", 60, 60],
  ["hour", 60, 24],
  ["day", 24, 7],
];

export function formatRelativeTime(createdAt: number, language: string, now = Date.now()): string {
  const format = new Intl.RelativeTimeFormat(language, { numeric: "auto" });
  let value = Math.round((createdAt - now) / 1000);
  for (const [unit, divisor, limit] of steps) {
    if (divisor !== 1) value = Math.round(value / divisor);
    if (Math.abs(value) < limit) return format.format(value, unit);
  }
  const days = value;
  const weeks = Math.round(days / 7);
  if (Math.abs(weeks) < 5) return format.format(weeks, "week");
  const months = Math.round(days / 30);
  if (Math.abs(months) < 12) return format.format(months, "month");
  return format.format(Math.round(days / 365), "year");
}
