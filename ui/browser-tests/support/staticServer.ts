// Serves a built page folder on 127.0.0.1 the way the shell's page scheme
// does: the path as given, then with ".html", then "/index.html", and the
// document for anything else.
import { createServer, type Server } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { extname, join, normalize, sep } from "node:path";

const types: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".woff": "font/woff",
  ".woff2": "font/woff2",
  ".json": "application/json",
};

async function isFile(path: string): Promise<boolean> {
  try {
    return (await stat(path)).isFile();
  } catch {
    return false;
  }
}

async function resolveFile(root: string, urlPath: string): Promise<string> {
  const decoded = decodeURIComponent(urlPath.split(/[?#]/)[0]).replace(/\/$/, "");
  const relative = normalize(decoded === "" ? "index.html" : decoded.replace(/^\//, ""));
  if (!relative.startsWith("..") && !relative.includes(`${sep}..`)) {
    for (const candidate of [relative, `${relative}.html`, join(relative, "index.html")]) {
      const path = join(root, candidate);
      if (await isFile(path)) return path;
    }
  }
  return join(root, "index.html");
}

export interface RunningServer {
  origin: string;
  close: () => Promise<void>;
}

export async function serveFolder(root: string): Promise<RunningServer> {
  const server: Server = createServer(async (request, response) => {
    const path = await resolveFile(root, request.url ?? "/");
    const body = await readFile(path);
    response.writeHead(200, { "Content-Type": types[extname(path)] ?? "application/octet-stream" });
    response.end(body);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const address = server.address();
  if (address === null || typeof address === "string") throw new Error("no server address");
  return {
    origin: `http://127.0.0.1:${address.port}`,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}
