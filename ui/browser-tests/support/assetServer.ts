// Stands in for the shell's asset scheme in Chromium: local files by their
// percent-encoded absolute path, from another origin with the CORS header
// the shell sends, so the page may draw and read them.
import { createServer } from "node:http";

export interface AssetServer {
  origin: string;
  files: Map<string, Buffer>;
  // Every requested URL path with its query, in order.
  requests: string[];
  close: () => Promise<void>;
}

export async function serveAssets(): Promise<AssetServer> {
  const files = new Map<string, Buffer>();
  const requests: string[] = [];
  const server = createServer((request, response) => {
    const url = request.url ?? "/";
    requests.push(url);
    const path = decodeURIComponent(url.split(/[?#]/)[0].slice(1));
    const body = files.get(path);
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
  return {
    origin: `http://127.0.0.1:${address.port}`,
    files,
    requests,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}
