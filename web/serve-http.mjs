// The local server of the browser build: startServer() and what it does with
// each request.
//
// The build folder holds much more than the game (the CMake cache with
// absolute paths, the compile database, object files), and a local server can
// be reached by any web page through DNS rebinding. So it serves the game's
// own files by name and nothing else (serve-table.mjs), never through a link
// that leaves the folder, and only to requests addressed to localhost by its
// port. No request and no failing disk ends it: each gets a 4xx or 5xx
// answer. Slow clients are timed out.
import { open as openFile, realpath } from 'node:fs/promises';
import { createServer } from 'node:http';
import path from 'node:path';

import { answer, insideFolder, openRegular, sendBody } from './serve-send.mjs';
import { TYPES, fileNameOf, isText } from './serve-table.mjs';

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

// Answers one request (gone aborts when its client goes away): a file of the
// table from the folder, with its type, a tag that makes a 304 of an
// unchanged file, and gzipped for a client that takes it.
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

// The page's address on a server startServer() gave.
export function pageUrl(server) {
  const { address, port } = server.address();
  return `http://${address}:${port}/`;
}
