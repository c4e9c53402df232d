// Serves the browser build on localhost, on a free port unless one is given.
//
//   node web/serve.mjs [folder] [port]     folder defaults to build/web
//
// Prints the page's address and serves until stopped. The tests and
// measure.mjs start the same server in their own process through
// startServer() (serve-http.mjs).
import { constants as fsConstants } from 'node:fs';
import { open as openFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { PAGE } from './files.mjs';
import { startServer } from './serve-http.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const folder = process.argv[2] ?? path.join(here, '..', 'build', 'web');
const port = Number(process.argv[3] ?? 0);
if (!Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(`serve: "${process.argv[3]}" is no port number (0 to 65535)`);
  process.exit(2);
}
try {
  const handleOfPage = await openFile(path.join(folder, PAGE), fsConstants.O_RDONLY | fsConstants.O_NONBLOCK);
  const info = await handleOfPage.stat();
  await handleOfPage.close();
  if (!info.isFile()) {
    throw new Error('not a file');
  }
} catch {
  console.error(`serve: ${path.join(folder, PAGE)} is missing; build it with "make web"`);
  process.exit(1);
}
const server = await startServer(folder, port).catch((error) => {
  console.error(`serve: cannot listen on port ${port}: ${error.message}`);
  process.exit(1);
});
const { port: bound } = server.address();
console.log(`carblast is served at http://localhost:${bound}/ (Ctrl+C stops the server)`);
