// A plain static server of the build folder for the browser tests, allowed
// exactly the files of web/files.json, until web/serve.mjs reads that list
// itself: then the tests import startServer and pageUrl from ../serve.mjs
// again and this file goes.
import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import path from 'node:path';

import { ALL_FILES, PAGE } from '../files.mjs';

const ALLOWED = new Set(ALL_FILES);
const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json; charset=utf-8',
  '.png': 'image/png',
};

export function startServer(folder) {
  const server = createServer(async (request, response) => {
    const pathname = new URL(request.url, 'http://x').pathname;
    const name = pathname === '/' ? PAGE : pathname.slice(1);
    const file = path.join(folder, name);
    const info = ALLOWED.has(name) ? await stat(file).catch(() => null) : null;
    if (!info?.isFile()) {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
      return;
    }
    response.writeHead(200, {
      'Content-Type': TYPES[path.extname(name)] ?? 'application/octet-stream',
      'Content-Length': info.size,
      'Cache-Control': 'no-cache',
    });
    createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

export const pageUrl = (server) => `http://127.0.0.1:${server.address().port}/`;
