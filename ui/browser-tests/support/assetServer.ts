// Stands in for the shell's asset scheme in Chromium: local files by their
// percent-encoded absolute path, from another origin with the CORS header
// the shell sends, so the page may draw and read them.
import { createServer } from "node:http";

export interface AssetServer {
  origin: string;
  // Served by absolute path; a test may put another map here, such as the
  // files of its simulated core.
  files: Map<string, Uint8Array>;
  // Every requested URL path with its query, in order.
  requests: string[];
  close: () => Promise<void>;
}

export async function serveAssets(): Promise<AssetServer> {
  const requests: string[] = [];
  const server = createServer((request, response) => {
    const url = request.url ?? "/";
    requests.push(url);
    const path = decodeURIComponent(url.split(/[?#]/)[0].slice(1));
    const body = assets.files.get(path);
    const headers = { "Access-Control-Allow-Origin": "*" };
    if (!body) {
      response.writeHead(404, headers).end("Not found");
      return;
    }
    response.writeHead(200, { ...headers, "Content-Type": "image/png" }).end(body);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const address = server.address();
  if (address === null || typeof address === "string") throw new Error("no server address");
  const assets: AssetServer = {
    origin: `http://127.0.0.1:${address.port}`,
    files: new Map(),
    requests,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
  return assets;
}
