// What a browser test file shares: one Chromium and a built folder served to
// it for the whole file, optionally the asset file server (emptied before
// each test), and a fresh context for each page a test opens, closed after it.
import { afterAll, afterEach, beforeAll, beforeEach } from "vitest";
import type { Browser, BrowserContext, Page } from "playwright-core";
import type { SimulatedCore } from "../../src/bridge/testing/simulatedCore";
import { serveAssets, type AssetServer } from "./assetServer";
import { launchChromium } from "./chromium";
import { attachSimulatedCore } from "./pageCore";
import { PAGE_DIST } from "./paths";
import { serveFolder, type RunningServer } from "./staticServer";

export interface SessionOptions {
  // The built folder to serve; the page by default.
  root?: string;
  // Serve local files in place of the shell's asset scheme.
  assets?: boolean;
}

export interface Viewport {
  width: number;
  height: number;
}

export interface BrowserSession {
  readonly server: RunningServer;
  readonly assets: AssetServer;
  // Closes the page opened before and opens one in a fresh browser profile,
  // as after a restart of the program, with `core` behind it when given.
  openPage: (viewport: Viewport, core?: SimulatedCore) => Promise<Page>;
  // Loads `path` of the served folder into the open page.
  goto: (path?: string) => Promise<void>;
  // Loads the main window and waits until its header is drawn.
  openMainWindow: () => Promise<void>;
}

// Registers its hooks in the calling test file; call it at the file's top.
export function browserSession({ root = PAGE_DIST, assets: withAssets = false }: SessionOptions = {}): BrowserSession {
  let browser: Browser | undefined;
  let server: RunningServer | undefined;
  let assets: AssetServer | undefined;
  let context: BrowserContext | undefined;
  let page: Page | undefined;

  beforeAll(async () => {
    server = await serveFolder(root);
    if (withAssets) assets = await serveAssets();
    browser = await launchChromium();
  });

  afterAll(async () => {
    await browser?.close();
    await server?.close();
    await assets?.close();
  });

  beforeEach(() => {
    if (!assets) return;
    assets.files = new Map();
    assets.requests.length = 0;
  });

  afterEach(async () => {
    await context?.close();
    context = undefined;
    page = undefined;
  });

  const ready = <T>(value: T | undefined, what: string): T => {
    if (value === undefined) throw new Error(`${what} is not there: use it inside the file's tests and hooks`);
    return value;
  };

  const session: BrowserSession = {
    get server() {
      return ready(server, "the folder server");
    },
    get assets() {
      return ready(assets, "the asset server (ask for assets: true)");
    },
    openPage: async (viewport, core) => {
      await context?.close();
      context = await ready(browser, "Chromium").newContext({ viewport });
      page = await context.newPage();
      if (core) await attachSimulatedCore(page, core, { assetOrigin: assets?.origin ?? null });
      return page;
    },
    goto: async (path = "/") => {
      await ready(page, "the page").goto(`${session.server.origin}${path}`);
    },
    openMainWindow: async () => {
      await session.goto();
      await ready(page, "the page").getByRole("button", { name: /Open notifications|Meldingen openen/ }).waitFor();
    },
  };
  return session;
}
