// The local server against hostile and broken requests: it serves the game's
// files and nothing else, stays inside its folder, answers only requests
// addressed to localhost, and survives everything with a 4xx or 5xx answer.
import assert from 'node:assert/strict';
import { mkdtemp, mkdir, rm, symlink, writeFile } from 'node:fs/promises';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { Readable } from 'node:stream';
import { after, before, test } from 'node:test';

import { ALL_FILES, PAGE } from '../files.mjs';
import { startServer } from '../serve-http.mjs';
import { TYPES } from '../serve-table.mjs';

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

test('every file of web/files.json is served with its type, and nothing else of the folder', async () => {
  const own = await mkdtemp(path.join(work, 'manifest-'));
  const others = ['files.json', 'editor.js', 'level-link.js', 'compile_commands.json', 'build.ninja', 'notes.mjs'];
  for (const name of [...ALL_FILES, ...others]) {
    await writeFile(path.join(own, name), `${name}\n`);
  }
  const started = await startServer(own);
  const base = `http://127.0.0.1:${started.address().port}`;
  try {
    for (const name of ALL_FILES) {
      // Whether each type is the right one the browser tests tell: the page
      // refuses a module, a style sheet or the wasm under a wrong one.
      const type = TYPES[path.extname(name)];
      assert.ok(type, `${name}: serve-table.mjs knows no type for its kind (it would go as bytes)`);
      const response = await fetch(`${base}/${name}`);
      assert.equal(response.status, 200, name);
      assert.equal(response.headers.get('content-type'), type, name);
      assert.equal(await response.text(), `${name}\n`, name);
    }
    const page = await fetch(`${base}/`);
    assert.equal(await page.text(), `${PAGE}\n`, '"/" is the page');
    for (const name of others) {
      const response = await fetch(`${base}/${name}`);
      assert.equal(response.status, 404, `${name} is in the folder but not in the manifest`);
      await response.text();
    }
  } finally {
    started.closeAllConnections();
    await new Promise((resolve) => started.close(resolve));
  }
});
