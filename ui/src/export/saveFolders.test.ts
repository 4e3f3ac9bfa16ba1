import { describe, expect, it } from "vitest";
import { pathIn, rememberSaveFolder, suggestedSavePath } from "./saveFolders";

describe("save folders", () => {
  it.each([
    [null, "a.pdf", "a.pdf"],
    ["", "a.pdf", "a.pdf"],
    ["  ", "a.pdf", "a.pdf"],
    ["/home/ann", "a.pdf", "/home/ann/a.pdf"],
    ["/home/ann/", "a.pdf", "/home/ann/a.pdf"],
    ["/", "a.pdf", "/a.pdf"],
  ])("put %j and %j together as %j", (folder, name, path) => {
    expect(pathIn(folder, name)).toBe(path);
  });

  it("keep the folder last saved to, per kind of file", () => {
    expect(suggestedSavePath("pdf", "Guide.pdf")).toBe("Guide.pdf");
    rememberSaveFolder("pdf", "/home/ann/Reports/Guide.pdf");
    rememberSaveFolder("docx", "/srv/word/Guide.docx");
    rememberSaveFolder("html", "no-folder.html");
    expect(suggestedSavePath("pdf", "Other.pdf")).toBe("/home/ann/Reports/Other.pdf");
    expect(suggestedSavePath("docx", "Other.docx")).toBe("/srv/word/Other.docx");
    expect(suggestedSavePath("html", "Other.html")).toBe("Other.html");
  });
});
