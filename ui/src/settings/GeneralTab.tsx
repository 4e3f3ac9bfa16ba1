import { LanguageRow } from "./LanguageRow";
import { LaunchAtLoginRow } from "./LaunchAtLoginRow";
import { ThemeRow } from "./ThemeRow";

export function GeneralTab() {
  return (
    <div>
      <LanguageRow />
      <ThemeRow />
      <LaunchAtLoginRow />
    </div>
  );
}
