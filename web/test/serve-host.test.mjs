// What the local server owes the machine it runs on: descriptors freed,
// framing kept, nothing blocked by a FIFO, slow clients closed.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { constants as fsConstants, openSync, closeSync, readdirSync } from 'node:fs';
import { appendFile, mkdtemp, rm, truncate, writeFile } from 'node:fs/promises';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { startServer } from '../serve-http.mjs';

let work;

const PAGE_TEXT = '<!doctype html><title>carblast</title>' + 'x'.repeat(2000);

before(async () => {
  work = await mkdtemp(path.join(os.tmpdir(), 'carblast-serve-host-'));
});

after(async () => {
  await rm(work, { recursive: true, force: true });
});

// A folder and a server of their own, with options for the server.
async function ownServer(files, options = {}) {
  const own = await mkdtemp(path.join(work, 'own-'));
  for (const [name, bytes] of Object.entries(files)) {
    await writeFile(path.join(own, name), bytes);
  }
  const started = await startServer(own, 0, '127.0.0.1', options);
  return {
    folder: own,
    port: started.address().port,
    close: () => new Promise((resolve) => {
      started.closeAllConnections();
      started.close(resolve);
    }),
  };
}

const openDescriptors = () => readdirSync('/proc/self/fd').length;

test('requests the client abandons end and free their descriptors', async () => {
  const own = await ownServer({ 'carblast.data': Buffer.alloc(2 << 20, 7), 'carblast.html': PAGE_TEXT });
  const closedByCollector = [];
  const onWarning = (warning) => {
    if (/Closing file descriptor/.test(warning.message)) {
      closedByCollector.push(warning.message);
    }
  };
  process.on('warning', onWarning);
  try {
    const request = (target) => `GET ${target} HTTP/1.1\r\nHost: 127.0.0.1:${own.port}\r\n\r\n`;
    // One served whole first, so that what the server keeps for good is
    // counted in the baseline.
    await fetch(`http://127.0.0.1:${own.port}/carblast.data`).then((r) => r.arrayBuffer());
    const descriptors = openDescriptors();
    const memory = process.memoryUsage().rss;
    // Reset right after sending (the answer not begun) or after its first
    // bytes, 40 at a time.
    const abandon = (target, afterFirstBytes) => new Promise((resolve) => {
      const socket = net.connect(own.port, '127.0.0.1', () => {
        socket.write(request(target));
        if (!afterFirstBytes) {
          setImmediate(() => socket.resetAndDestroy());
        }
      });
      socket.once('data', () => socket.resetAndDestroy());
      socket.on('error', () => {});
      socket.on('close', resolve);
    });
    for (let round = 0; round < 10; ++round) {
      await Promise.all(Array.from({ length: 40 }, (_, k) =>
        abandon(k % 4 === 3 ? '/carblast.html' : '/carblast.data', k % 2 === 1)));
    }
    // The server frees each descriptor a moment after its client went away,
    // and nothing outside it tells when: the count is polled until it is
    // back, failing only after 5 s. The pause is the poll's interval, not a
    // wait for anything.
    const deadline = Date.now() + 5000;
    let now = openDescriptors();
    while (now > descriptors && Date.now() < deadline) {
      await sleep(50);
      now = openDescriptors();
    }
    assert.ok(now <= descriptors, `descriptors: ${descriptors} before, ${now} 5 s after 400 abandoned requests`);
    const grown = (process.memoryUsage().rss - memory) / 2 ** 20;
    assert.ok(grown < 64, `memory grew by ${grown.toFixed(1)} MiB`);
    assert.deepEqual(closedByCollector, [], 'no descriptor was left to the garbage collector');
    const again = await fetch(`http://127.0.0.1:${own.port}/carblast.html`);
    assert.equal(again.status, 200, 'the server still answers');
    await again.text();
  } finally {
    process.off('warning', onWarning);
    await own.close();
  }
});

// Two requests on one kept connection; the file changes size while the first
// is sent and its reader waits. Resolves to the first response's declared
// length, the bytes that followed its headers and whether the connection
// closed before the declared length came.
function whileItChanges(port, change) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    const chunks = [];
    let changed = false;
    socket.on('data', (chunk) => {
      chunks.push(chunk);
      if (!changed) {
        changed = true;
        socket.pause();
        change().then(() => socket.resume(), reject);
      }
    });
    socket.on('error', () => {});
    socket.on('close', () => {
      const reply = Buffer.concat(chunks);
      const headerEnd = reply.indexOf('\r\n\r\n');
      const declared = Number(/Content-Length: (\d+)/i.exec(reply.subarray(0, headerEnd).toString('latin1'))?.[1]);
      resolve({ declared, rest: reply.subarray(headerEnd + 4) });
    });
    socket.setTimeout(10_000, () => reject(new Error('no end within 10 s')));
    socket.write(`GET /carblast.data HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n\r\n`
      + `GET /carblast.html HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nConnection: close\r\n\r\n`);
  });
}

test('a file that grows or shrinks while it is sent never breaks the framing', async () => {
  const size = 24 << 20;  // more than the socket buffers hold while the reader waits
  const own = await ownServer({ 'carblast.data': Buffer.alloc(size, 1), 'carblast.html': PAGE_TEXT });
  const data = path.join(own.folder, 'carblast.data');
  try {
    // Grown: exactly the declared bytes, then the next response.
    const grown = await whileItChanges(own.port, () => appendFile(data, Buffer.alloc(1 << 20, 2)));
    assert.equal(grown.declared, size);
    assert.ok(grown.rest.length > size, 'the second response came');
    assert.equal(grown.rest.indexOf(2), -1, 'no byte added after the headers went out');
    assert.equal(grown.rest.subarray(size, size + 9).toString('latin1'), 'HTTP/1.1 ');

    // Shrunk: the declared bytes cannot come, so the connection closes, and
    // no response is ever read as part of another.
    await truncate(data, size);
    const shrunk = await whileItChanges(own.port, () => truncate(data, 1 << 20));
    assert.equal(shrunk.declared, size);
    assert.ok(shrunk.rest.length < size, 'closed before the declared length');
    assert.equal(shrunk.rest.indexOf('HTTP/1.1'), -1, 'no response inside the body');
  } finally {
    await own.close();
  }
});

test('a FIFO in the folder is refused at once and blocks nothing', async () => {
  const own = await ownServer({ 'carblast.html': PAGE_TEXT });
  const fifo = path.join(own.folder, 'carblast.js');
  execFileSync('mkfifo', [fifo]);
  const within = (ms, promise) => Promise.race([promise, sleep(ms).then(() => 'no answer')]);
  try {
    // More at once than the file system pool has threads (4).
    const answers = await within(3000, Promise.all(Array.from({ length: 8 }, () =>
      fetch(`http://127.0.0.1:${own.port}/carblast.js`).then((r) => r.status))));
    assert.deepEqual(answers, Array(8).fill(404));
    const page = await within(3000, fetch(`http://127.0.0.1:${own.port}/carblast.html`).then((r) => r.status));
    assert.equal(page, 200, 'other files are still served');
  } finally {
    // Should a server wait on the FIFO, a writer that comes and goes frees it.
    try {
      closeSync(openSync(fifo, fsConstants.O_WRONLY | fsConstants.O_NONBLOCK));
    } catch {
      // nobody waits on it
    }
    await own.close();
  }
});

test('clients that never finish a request, or stay idle, are closed', async () => {
  const own = await ownServer({ 'carblast.html': PAGE_TEXT }, {
    headersTimeout: 300, requestTimeout: 600, keepAliveTimeout: 300, timeout: 1000,
    connectionsCheckingInterval: 50,
  });
  // Resolves to the milliseconds until the server closed the connection.
  const closedAfter = (behave) => new Promise((resolve) => {
    const started = Date.now();
    const socket = net.connect(own.port, '127.0.0.1', () => behave(socket));
    const limit = setTimeout(() => socket.destroy(), 3000);
    socket.on('error', () => {});
    socket.on('close', () => {
      clearTimeout(limit);
      resolve(Date.now() - started);
    });
    socket.resume();
  });
  const head = `GET / HTTP/1.1\r\nHost: 127.0.0.1:${own.port}\r\n`;
  try {
    const cases = [
      ['says nothing', () => {}],
      ['drips its headers', (socket) => {
        socket.write(`${head}X-Slow: `);
        const drip = setInterval(() => (socket.writable ? socket.write('a') : clearInterval(drip)), 50);
        socket.on('close', () => clearInterval(drip));
      }],
      ['stays idle after an answer', (socket) => socket.write(`${head}\r\n`)],
    ];
    for (const [why, behave] of cases) {
      const ms = await closedAfter(behave);
      assert.ok(ms < 2500, `a client that ${why}: closed after ${ms} ms`);
    }
  } finally {
    await own.close();
  }
});
