// Serves the browser build on localhost, on a free port unless one is given.
//
//   node web/serve.mjs [folder] [port]     folder defaults to build/web
//
// Prints the page's address and serves until stopped. The browser test starts
// the same server in its own process through startServer().
//
// The build folder holds much more than the game (the CMake cache with
// absolute paths, the compile database, object files), and a local server can
// be reached by any web page through DNS rebinding. So it serves the game's
// own files by name and nothing else, never through a link that leaves the
// folder, and only to requests addressed to localhost by its port. No request
// and no failing disk ends it: each gets a 4xx or 5xx answer.
import { realpath, open as openFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createGzip } from 'node:zlib';

export const PAGE = 'carblast.html';

// Every file the page, its offline copy and the level workshop are made of.
export const FILES = new Set([
  'carblast.html', 'carblast.js', 'carblast.wasm', 'carblast.data',
  'manifest.webmanifest', 'sw.js', 'icon-192.png', 'icon-512.png',
  'editor.html', 'editor.js', 'level-link.js', 'carblast-check.js', 'carblast-check.wasm',
]);

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  // The browser compiles the module while it downloads only with this type.
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json; charset=utf-8',
  '.png': 'image/png',
};

const isText = (type) => /^text\/|^application\/manifest\+json/.test(type);

// The allowed file a request target names, or null. The target must be an
// absolute path of one segment (a query is ignored); "/" is the page.
export function fileNameOf(target) {
  if (typeof target !== 'string' || !target.startsWith('/')) {
    return null;
  }
  const pathname = target.split(/[?#]/, 1)[0];
  const name = pathname === '/' ? PAGE : pathname.slice(1);
  return FILES.has(name) ? name : null;
}

// True when the Host header names this machine by a loopback name and the
// server's own port.
export function hostAllowed(host, port) {
  if (typeof host !== 'string') {
    return false;
  }
  const match = /^(localhost|127\.0\.0\.1|\[::1\]):(\d{1,5})$/i.exec(host);
  return match !== null && Number(match[2]) === port;
}

// Whether the client takes gzip: named in Accept-Encoding with a q above 0.
function acceptsGzip(header) {
  if (typeof header !== 'string') {
    return false;
  }
  return header.split(',').some((part) => {
    const [coding, ...params] = part.trim().split(';');
    if (coding.trim().toLowerCase() !== 'gzip' && coding.trim() !== '*') {
      return false;
    }
    const q = params.map((p) => /^\s*q=([\d.]+)\s*$/.exec(p)).find(Boolean);
    return !q || Number(q[1]) > 0;
  });
}

function answer(response, status, text, headers = {}) {
  if (response.headersSent) {
    response.destroy();
    return;
  }
  response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', ...headers });
  response.end(text === '' ? undefined : `${text}\n`);
}

async function handle(root, options, request, response) {
  const port = request.socket.localPort;
  if (!hostAllowed(request.headers.host, port)) {
    answer(response, 421, 'misdirected request: this server answers only localhost');
    return;
  }
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    answer(response, 405, 'method not allowed', { Allow: 'GET, HEAD' });
    return;
  }
  const name = fileNameOf(request.url);
  if (name === null) {
    answer(response, 404, 'not found');
    return;
  }
  // The file, or what a link of that name points to, must lie in the folder.
  let real;
  try {
    real = await realpath(path.join(root, name));
  } catch {
    answer(response, 404, 'not found');
    return;
  }
  if (!real.startsWith(root + path.sep)) {
    answer(response, 404, 'not found');
    return;
  }
  let handleOfFile;
  try {
    handleOfFile = await options.open(real, 'r');
  } catch (error) {
    answer(response, error?.code === 'ENOENT' ? 404 : 500, 'the file could not be read');
    return;
  }
  try {
    const info = await handleOfFile.stat();
    if (!info.isFile()) {
      answer(response, 404, 'not found');
      return;
    }
    const type = TYPES[path.extname(name)] ?? 'application/octet-stream';
    const gzip = isText(type) && acceptsGzip(request.headers['accept-encoding']);
    const tag = `"${info.size.toString(16)}-${Math.floor(info.mtimeMs).toString(16)}${gzip ? '-gz' : ''}"`;
    const headers = {
      'Content-Type': type,
      ETag: tag,
      // Kept, but asked about every time: a rebuilt game must never meet a
      // stale copy of its other half. An unchanged file costs a 304.
      'Cache-Control': 'no-cache',
      'X-Content-Type-Options': 'nosniff',
      Vary: 'Accept-Encoding',
    };
    const wanted = request.headers['if-none-match'];
    if (typeof wanted === 'string' && wanted.split(',').some((t) => t.trim() === tag || t.trim() === '*')) {
      response.writeHead(304, headers).end();
      return;
    }
    if (gzip) {
      headers['Content-Encoding'] = 'gzip';
    } else {
      headers['Content-Length'] = info.size;
    }
    if (request.method === 'HEAD') {
      response.writeHead(200, headers).end();
      return;
    }
    const stream = handleOfFile.createReadStream({ autoClose: false });
    const body = gzip ? stream.pipe(createGzip()) : stream;
    await new Promise((resolve) => {
      const fail = (error) => {
        console.error(`serve: reading ${name} failed: ${error.message}`);
        answer(response, 500, 'the file could not be read');
        resolve();
      };
      stream.once('error', fail);
      body.once('error', fail);
      response.once('close', resolve);
      // Headers go out with the first bytes, so that a file that fails at
      // once still gets its 500.
      let started = false;
      body.on('data', (chunk) => {
        if (!started) {
          started = true;
          response.writeHead(200, headers);
        }
        if (!response.write(chunk)) {
          body.pause();
          response.once('drain', () => body.resume());
        }
      });
      body.once('end', () => {
        if (!started) {
          response.writeHead(200, headers);
        }
        response.end();
      });
    });
  } finally {
    await handleOfFile.close().catch(() => {});
  }
}

// Resolves to the listening server once it is bound; port 0 takes a free one.
// options.open replaces fs.promises.open (the tests use it to make reads fail).
export async function startServer(folder, port = 0, host = '127.0.0.1', options = {}) {
  const root = await realpath(path.resolve(folder));
  const settings = { open: openFile, ...options };
  const server = createServer((request, response) => {
    handle(root, settings, request, response).catch((error) => {
      console.error(`serve: ${error.message}`);
      answer(response, 500, 'internal error');
    });
  });
  // A request that is not even HTTP gets a 400 and its connection closed.
  server.on('clientError', (error, socket) => {
    if (socket.writable && !socket.destroyed) {
      socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\nContent-Length: 0\r\n\r\n');
    } else {
      socket.destroy();
    }
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

export function pageUrl(server) {
  const { address, port } = server.address();
  return `http://${address}:${port}/`;
}

const isMain = process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url);
if (isMain) {
  const here = path.dirname(fileURLToPath(import.meta.url));
  const folder = process.argv[2] ?? path.join(here, '..', 'build', 'web');
  const port = Number(process.argv[3] ?? 0);
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error(`serve: "${process.argv[3]}" is no port number (0 to 65535)`);
    process.exit(2);
  }
  try {
    const handleOfPage = await openFile(path.join(folder, PAGE), 'r');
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
}
