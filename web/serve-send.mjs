// Sending one file of the build folder as the answer to a request, for
// serve-http.mjs.
//
// It stays hand-written rather than built on a static-file library: the ones
// at hand (send, sirv) look a file up by name and open it by name again,
// which blocks on a FIFO, and declare the size they saw before reading, which
// a file rebuilt while it is sent breaks. Here a file is opened once, without
// blocking, served only when that descriptor is a regular file, and exactly
// the bytes it had when the headers went out are sent, or the connection is
// closed. Every request frees its descriptor when it ends, whether it ends
// well, fails, or the client goes away.
import { constants as fsConstants } from 'node:fs';
import { realpath } from 'node:fs/promises';
import path from 'node:path';
import { Readable, Transform } from 'node:stream';
import { createGzip } from 'node:zlib';

// A short plain-text answer; when the headers of another are already out,
// only closing the connection is left.
export function answer(response, status, text, headers = {}) {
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
export async function openRegular(options, real, response) {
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
export function sendBody({ response, gone, handleOfFile, size, gzip, headers, name }) {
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
export async function insideFolder(root, name) {
  const real = await realpath(path.join(root, name)).catch(() => null);
  return real !== null && real.startsWith(root + path.sep) ? real : null;
}
