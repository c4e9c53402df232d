// The local server against hostile and broken requests: it serves the game's
// files and nothing else, stays inside its folder, answers only requests
// addressed to localhost, and survives everything with a 4xx or 5xx answer.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { constants as fsConstants, openSync, closeSync, readdirSync } from 'node:fs';
import { appendFile, mkdtemp, mkdir, rm, symlink, truncate, writeFile } from 'node:fs/promises';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { Readable } from 'node:stream';
import { after, before, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { startServer } from '../serve.mjs';

let work;
let folder;
let server;
let port;

const PAGE_TEXT = '<!doctype html><title>carblast</title>' + 'x'.repeat(2000);

// One raw request over its own connection; resolves to the status code
// (0 when the server closed without an answer) and the whole reply.
function raw(text) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1');
    let reply = '';
    socket.setEncoding('latin1');
    socket.on('data', (chunk) => { reply += chunk; });
    socket.on('error', () => resolve({ status: 0, reply }));
    socket.on('end', () => {
      const status = /^HTTP\/1\.[01] (\d{3})/.exec(reply);
      resolve({ status: status ? Number(status[1]) : 0, reply });
      socket.destroy();
    });
    socket.setTimeout(5000, () => reject(new Error('no answer within 5 s')));
    socket.write(text);
  });
}

const get = (target, headers = {}) => {
  const lines = Object.entries({ Host: `127.0.0.1:${port}`, Connection: 'close', ...headers })
    .filter(([, value]) => value !== undefined)
    .map(([key, value]) => `${key}: ${value}\r\n`)
    .join('');
  return raw(`GET ${target} HTTP/1.1\r\n${lines}\r\n`);
};

async function stillServes() {
  const { status } = await get('/');
  assert.equal(status, 200, 'the server still answers');
}

before(async () => {
  work = await mkdtemp(path.join(os.tmpdir(), 'carblast-serve-'));
  folder = path.join(work, 'web');
  await mkdir(folder);
  await writeFile(path.join(folder, 'carblast.html'), PAGE_TEXT);
  await writeFile(path.join(folder, 'carblast.wasm'), Buffer.from([0, 97, 115, 109, 1, 0, 0, 0]));
  await writeFile(path.join(folder, 'CMakeCache.txt'), 'CMAKE_HOME_DIRECTORY:INTERNAL=/secret\n');
  await writeFile(path.join(work, 'outside.txt'), 'outside the folder\n');
  // Links with the game's own names: one leads out of the folder, one stays in.
  await symlink(path.join(work, 'outside.txt'), path.join(folder, 'carblast.js'));
  await symlink(path.join(folder, 'carblast.html'), path.join(folder, 'editor.html'));
  await mkdir(path.join(folder, 'carblast.data'));
  server = await startServer(folder);
  port = server.address().port;
});

after(async () => {
  await new Promise((resolve) => server.close(resolve));
  await rm(work, { recursive: true, force: true });
});

test('only the game\'s files are served, never from outside the folder', async () => {
  const cases = [
    ['/', 200],
    ['/carblast.html?level=1', 200],
    ['/carblast.wasm', 200],
    ['/editor.html', 200, 'a link that stays in the folder'],
    ['/CMakeCache.txt', 404, 'not a file of the game'],
    ['/build.ninja', 404],
    ['/carblast.js', 404, 'a link out of the folder'],
    ['/carblast.data', 404, 'a folder with a game file\'s name'],
    ['/sw.js', 404, 'allowed but missing'],
    ['/../outside.txt', 404],
    ['/%2e%2e/outside.txt', 404],
    ['/sub/carblast.html', 404],
    ['//carblast.html', 404],
    ['/carblast.html%00', 404],
  ];
  for (const [target, status, why] of cases) {
    const reply = await get(target);
    assert.equal(reply.status, status, `${target}${why ? ` (${why})` : ''}`);
    assert.doesNotMatch(reply.reply, /secret|outside the folder/);
  }
  const wasm = await get('/carblast.wasm');
  assert.match(wasm.reply, /Content-Type: application\/wasm/i);
});

test('malformed requests get an answer and the server survives them', async () => {
  const requests = [
    `GET //[ HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nConnection: close\r\n\r\n`,
    `GET http://[ HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nConnection: close\r\n\r\n`,
    `GET * HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nConnection: close\r\n\r\n`,
    `GET /%ff%fe HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nConnection: close\r\n\r\n`,
    `GARBAGE\r\n\r\n`,
    `GET / HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nConnection: close\r\nContent-Length: nope\r\n\r\n`,
    `GET / HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nConnection: close\r\nX-Long: ${'a'.repeat(100_000)}\r\n\r\n`,
    `\u0000\u0001\u0002\r\n\r\n`,
    `POST / HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`,
  ];
  for (const text of requests) {
    const { status } = await raw(text.replaceAll('PORT', String(port)));
    assert.ok(status >= 400 && status < 600, `${JSON.stringify(text.slice(0, 40))} answered ${status}`);
    await stillServes();
  }
});

test('only requests addressed to localhost by the server\'s port are answered', async () => {
  const cases = [
    [`127.0.0.1:${port}`, 200],
    [`localhost:${port}`, 200],
    [`LOCALHOST:${port}`, 200],
    [`[::1]:${port}`, 200],
    ['evil.example', 421],
    [`evil.example:${port}`, 421],
    [`localhost.evil.example:${port}`, 421],
    ['localhost', 421, 'no port'],
    [`localhost:${port + 1}`, 421],
    [`127.0.0.1:${port}@evil.example`, 421],
  ];
  for (const [host, status, why] of cases) {
    const reply = await get('/', { Host: host });
    assert.equal(reply.status, status, `Host ${host}${why ? ` (${why})` : ''}`);
  }
  // HTTP/1.1 without a Host header is refused by node itself.
  assert.equal((await get('/', { Host: undefined })).status, 400, 'no Host at all');
  await stillServes();
});

test('text goes gzipped when asked for, and unchanged files cost a 304', async () => {
  const response = await fetch(`http://127.0.0.1:${port}/`, { headers: { 'Accept-Encoding': 'gzip' } });
  assert.equal(response.status, 200);
  assert.equal(response.headers.get('content-encoding'), 'gzip');
  assert.equal(await response.text(), PAGE_TEXT);
  const codings = [
    ['*, gzip;q=0', false], ['gzip;q=0, identity', false], ['gzip;q=0.000', false], ['*;q=0', false],
    ['identity', false], ['br', false], ['', false],
    ['gzip', true], ['*', true], ['br, *;q=0.1', true], ['GZIP;Q=0.5', true], ['x-gzip', true],
  ];
  for (const [header, zipped] of codings) {
    const reply = await get('/', { 'Accept-Encoding': header });
    assert.equal(/Content-Encoding: gzip/i.test(reply.reply), zipped, `Accept-Encoding: ${header}`);
  }
  const plain = await get('/', { 'Accept-Encoding': 'gzip;q=0, identity' });
  assert.match(plain.reply, new RegExp(`Content-Length: ${PAGE_TEXT.length}`, 'i'));
  const wasm = await get('/carblast.wasm', { 'Accept-Encoding': 'gzip' });
  assert.doesNotMatch(wasm.reply, /Content-Encoding/i, 'wasm is not text');

  const zipped = await get('/', { 'Accept-Encoding': 'gzip' });
  const tag = /ETag: (".*")/i.exec(zipped.reply)[1];
  assert.equal((await get('/', { 'Accept-Encoding': 'gzip', 'If-None-Match': tag })).status, 304);
  assert.equal((await get('/', { 'If-None-Match': tag })).status, 200, 'the plain copy has its own tag');
  assert.equal((await get('/', { 'If-None-Match': '"other"' })).status, 200);
});

test('a file that cannot be read gets a 500 and the server goes on', async () => {
  const failing = [
    ['opening fails', async () => { throw Object.assign(new Error('EIO: i/o error, open'), { code: 'EIO' }); }],
    ['reading fails at once', async (file) => ({
      stat: async () => ({ isFile: () => true, size: 100, mtimeMs: 1 }),
      createReadStream: () => new Readable({
        read() { this.destroy(Object.assign(new Error('EIO: i/o error, read'), { code: 'EIO' })); },
      }),
      close: async () => {},
      file,
    })],
  ];
  for (const [why, open] of failing) {
    const broken = await startServer(folder, 0, '127.0.0.1', { open });
    try {
      const brokenPort = broken.address().port;
      const reply = await new Promise((resolve) => {
        const socket = net.connect(brokenPort, '127.0.0.1');
        let text = '';
        socket.setEncoding('latin1');
        socket.on('data', (chunk) => { text += chunk; });
        socket.on('close', () => resolve(text));
        socket.write(`GET /carblast.html HTTP/1.1\r\nHost: 127.0.0.1:${brokenPort}\r\nConnection: close\r\n\r\n`);
      });
      assert.match(reply, /^HTTP\/1\.1 500/, why);
      const again = await fetch(`http://127.0.0.1:${brokenPort}/carblast.html`).catch(() => null);
      assert.ok(again !== null && again.status === 500, `${why}: the server still answers`);
    } finally {
      await new Promise((resolve) => broken.close(resolve));
    }
  }
});

// ---- what a static file server owes its host: descriptors freed, framing
// kept, nothing blocked, slow clients closed ----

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
    let now = openDescriptors();
    for (let waited = 0; waited < 5000 && now > descriptors; waited += 50) {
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
