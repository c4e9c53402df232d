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
//
// It stays hand-written rather than built on a static-file library: the ones
// at hand (send, sirv) look a file up by name and open it by name again,
// which blocks on a FIFO, and declare the size they saw before reading, which
// a file rebuilt while it is sent breaks. Here a file is opened once, without
// blocking, served only when that descriptor is a regular file, and exactly
// the bytes it had when the headers went out are sent, or the connection is
// closed. Every request frees its descriptor when it ends, whether it ends
// well, fails, or the client goes away, and slow clients are timed out.
import { constants as fsConstants } from 'node:fs';
import { realpath, open as openFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import path from 'node:path';
import { Readable, Transform } from 'node:stream';
import { fileURLToPath } from 'node:url';
import { createGzip } from 'node:zlib';

import { ALL_FILES, PAGE } from './files.mjs';

export { PAGE };

// Every file the page, its offline copy and the level workshop are made of:
// exactly the names web/files.json lists, each a plain name in the folder.
// The manifest itself is no file of the game and is never served.
export const FILES = new Set(ALL_FILES);
for (const name of FILES) {
  if (!/^[A-Za-z0-9][A-Za-z0-9._-]*$/.test(name) || name === 'files.json') {
    throw new Error(`web/files.json lists "${name}", which is no plain file name of the build`);
  }
}

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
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

// The q value an Accept-Encoding entry gives, or null when it has none that
// parses (then 1, as for no q at all).
function qualityOf(params) {
  for (const param of params) {
    const match = /^\s*q\s*=\s*([01](?:\.\d{0,3})?)\s*$/i.exec(param);
    if (match) {
      return Number(match[1]);
    }
  }
  return 1;
}

// Whether the client takes gzip: gzip's own entry decides when there is one
// ("*, gzip;q=0" refuses it), else "*"; taken when its q is above 0.
export function acceptsGzip(header) {
  if (typeof header !== 'string') {
    return false;
  }
  let named = null;
  let any = null;
  for (const part of header.split(',')) {
    const [coding, ...params] = part.trim().split(';');
    const name = coding.trim().toLowerCase();
    if (name === 'gzip' || name === 'x-gzip') {
      named = Math.min(named ?? 1, qualityOf(params));
    } else if (name === '*') {
      any = Math.min(any ?? 1, qualityOf(params));
    }
  }
  return (named ?? any ?? 0) > 0;
}

function answer(response, status, text, headers = {}) {
  if (response.headersSent) {
    response.destroy();
    return;
  }
  response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', ...headers });
  response.end(text === '' ? undefined : `${text}\n`);
}

// Opens the file without waiting on it (a FIFO would hold a thread of the
// file system pool until something wrote to it) and returns its handle and
// status, or null, with the answer given, when it is no regular file or
// cannot be read.
async function openRegular(options, real, response) {
  let handleOfFile;
  try {
    handleOfFile = await options.open(real, fsConstants.O_RDONLY | (fsConstants.O_NONBLOCK ?? 0));
  } catch (error) {
    answer(response, error?.code === 'ENOENT' ? 404 : 500, 'the file could not be read');
    return null;
  }
  try {
    const info = await handleOfFile.stat();
    if (info.isFile()) {
      return { handleOfFile, info };
    }
    answer(response, 404, 'not found');
  } catch {
    answer(response, 500, 'the file could not be read');
  }
  await handleOfFile.close().catch(() => {});
  return null;
}

// Passes the first `size` bytes on and fails when fewer come: a file that
// shrank while it was sent can no longer fill what the headers declared.
function exactly(size, name) {
  let sent = 0;
  return new Transform({
    transform(chunk, encoding, done) {
      sent += chunk.length;
      done(null, chunk);
    },
    flush(done) {
      done(sent < size ? new Error(`${name} shrank from ${size} to ${sent} bytes while it was sent`) : null);
    },
  });
}

// Sends the body and resolves once the response is over, however it ends: a
// client that went away (before this was even called, too) ends it as well,
// and the read stream is destroyed then.
function sendBody({ response, gone, handleOfFile, size, gzip, headers, name }) {
  return new Promise((resolve) => {
    // Only the bytes the file had when the headers were made: a file that
    // grows meanwhile never sends more than declared.
    const source = size > 0
      ? handleOfFile.createReadStream({ start: 0, end: size - 1, autoClose: false })
      : Readable.from([]);
    const counted = source.pipe(exactly(size, name));
    const body = gzip ? counted.pipe(createGzip()) : counted;
    let over = false;
    const finish = () => {
      if (!over) {
        over = true;
        source.destroy();
        counted.destroy();
        body.destroy();
        resolve();
      }
    };
    const fail = (error) => {
      if (over) {
        return;
      }
      console.error(`serve: sending ${name} failed: ${error.message}`);
      // Before the headers a 500 can still be said; after them only closing
      // the connection keeps the next response from landing inside this one.
      answer(response, 500, 'the file could not be read');
      finish();
    };
    if (gone.aborted) {
      finish();
      return;
    }
    gone.addEventListener('abort', finish, { once: true });
    for (const stream of new Set([source, counted, body])) {
      stream.on('error', fail);
    }
    // Headers go out with the first bytes, so that a file that fails at
    // once still gets its 500.
    body.on('data', (chunk) => {
      if (!response.headersSent) {
        response.writeHead(200, headers);
      }
      if (!response.write(chunk)) {
        body.pause();
        response.once('drain', () => body.resume());
      }
    });
    body.once('end', () => {
      if (!response.headersSent) {
        response.writeHead(200, headers);
      }
      response.end(finish);
    });
  });
}

// The real path of the file of that name, or null when it is missing or it,
// or what a link of that name points to, lies outside the folder.
async function insideFolder(root, name) {
  const real = await realpath(path.join(root, name)).catch(() => null);
  return real !== null && real.startsWith(root + path.sep) ? real : null;
}

async function handle(root, options, request, response, gone) {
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
  const real = await insideFolder(root, name);
  if (real === null) {
    answer(response, 404, 'not found');
    return;
  }
  const opened = await openRegular(options, real, response);
  if (opened === null) {
    return;
  }
  const { handleOfFile, info } = opened;
  try {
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
    await sendBody({ response, gone, handleOfFile, size: info.size, gzip, headers, name });
  } finally {
    await handleOfFile.close().catch(() => {});
  }
}

// How long a client may take, in milliseconds: to send its headers, its
// whole request, to start its next request on a kept connection, and to go
// on without any traffic while a response is sent. Node looks at the first
// two once every connectionsCheckingInterval.
export const TIMEOUTS = {
  headersTimeout: 10_000,
  requestTimeout: 15_000,
  keepAliveTimeout: 5_000,
  timeout: 60_000,
  connectionsCheckingInterval: 1_000,
};

// Resolves to the listening server once it is bound; port 0 takes a free one.
// options.open replaces fs.promises.open (the tests use it to make reads
// fail); any of the TIMEOUTS may be given in options too (the tests shorten
// them).
export async function startServer(folder, port = 0, host = '127.0.0.1', options = {}) {
  const root = await realpath(path.resolve(folder));
  const settings = { open: openFile, ...TIMEOUTS, ...options };
  const server = createServer({
    headersTimeout: settings.headersTimeout,
    requestTimeout: settings.requestTimeout,
    keepAliveTimeout: settings.keepAliveTimeout,
    connectionsCheckingInterval: settings.connectionsCheckingInterval,
  }, (request, response) => {
    // Listened for at once, so that a client gone before the file is even
    // open is never missed: the request's work ends with it.
    const gone = new AbortController();
    response.once('close', () => gone.abort());
    handle(root, settings, request, response, gone.signal).catch((error) => {
      console.error(`serve: ${error.message}`);
      answer(response, 500, 'internal error');
    });
  });
  server.setTimeout(settings.timeout, (socket) => socket.destroy());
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
}
