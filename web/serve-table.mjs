// The server's table of what it may serve: the names web/files.json lists,
// each a plain name in the build folder, and the type each kind of file goes
// out with. Read by serve-http.mjs and by the server's tests.
import { ALL_FILES, PAGE } from './files.mjs';

// Every file the page, its offline copy and the level workshop are made of.
// The manifest itself is no file of the game and is never served.
export const FILES = new Set(ALL_FILES);
for (const name of FILES) {
  if (!/^[A-Za-z0-9][A-Za-z0-9._-]*$/.test(name) || name === 'files.json') {
    throw new Error(`web/files.json lists "${name}", which is no plain file name of the build`);
  }
}

// The type of each kind of file: a module, a style sheet or the wasm under
// another type is refused by the browser (the server sends nosniff).
export const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  // The browser compiles the module while it downloads only with this type.
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json; charset=utf-8',
  '.png': 'image/png',
  // The collection's manifest, level files and demo runs: plain text.
  '.txt': 'text/plain; charset=utf-8',
  '.dat': 'text/plain; charset=utf-8',
  '.run': 'text/plain; charset=utf-8',
};

// Whether a type is text, which goes gzipped to a client that takes it.
export const isText = (type) => /^text\/|^application\/manifest\+json/.test(type);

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
