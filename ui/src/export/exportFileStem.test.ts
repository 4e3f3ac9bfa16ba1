import { describe, expect, it } from "vitest";
import { exportFileStem } from "./exportFileStem";

describe("exportFileStem", () => {
  it.each([
    ["Q3/Q4 Expenses", "Q3_Q4 Expenses"],
    ["Expenses/", "Expenses_"],
    ["/", "_"],
    ["   ", "guide"],
    ["", "guide"],
    ['a:b*c?d"e<f>g|h\\i', "a_b_c_d_e_f_g_h_i"],
    ["tab\there", "tab_here"],
    ["See [www.example.com](www.example.com) now", "See www.example.com now"],
    ["Mail [ann@example.com](ann@example.com)", "Mail ann@example.com"],
    ["  Onboarding  ", "Onboarding"],
  ])("%j proposes %j", (title, stem) => {
    expect(exportFileStem(title)).toBe(stem);
  });

  it("cuts after 120 characters, counting characters, not UTF-16 units", () => {
    expect(exportFileStem("é".repeat(130))).toBe("é".repeat(120));
  });

  it("then cuts at a character boundary within 240 bytes, as the core does", () => {
    expect(exportFileStem("日".repeat(100))).toBe("日".repeat(80));
    expect(exportFileStem("😀".repeat(130))).toBe("😀".repeat(60));
    expect(exportFileStem("a" + "日".repeat(100))).toBe("a" + "日".repeat(79));
  });
});
