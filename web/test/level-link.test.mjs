// The JavaScript link codec against the golden vectors that the C++ codec's
// tests read too, and against carblast-check itself: the same links give the
// same bytes, the same refusals give the same sentences. The codec runs where
// the pages run it, in Debian's Chromium (node's DecompressionStream lets
// bytes after the end of the stream pass; Chromium's refuses them, as zlib
// does); the pure text parts run in node.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { chromium } from 'playwright-core';

import * as link from '../level-link.mjs';
import { CHROMIUM, CHROMIUM_ARGS } from './play.mjs';
import { ROOT, linkVectors } from './vectors.mjs';

const vectors = linkVectors();
// The desktop tool; make test-web builds it before this test runs.
const CHECK = process.env.CARBLAST_CHECK ?? path.join(ROOT, 'build', 'dev', 'carblast-check');
// localhost is a secure context (crypto.subtle); nothing listens on port 9.
const ORIGIN = 'http://localhost:9/';

let browser;
let page;

before(async () => {
  browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
  page = await browser.newPage();
  // An origin of its own, answered from the source folder: no server needed.
  await page.route(`${ORIGIN}**`, (route) => {
    const name = new URL(route.request().url()).pathname.slice(1);
    if (name === 'level-link.mjs') {
      return route.fulfill({ path: path.join(ROOT, 'web', name), contentType: 'text/javascript' });
    }
    return route.fulfill({ body: '<!doctype html><title>codec</title>', contentType: 'text/html' });
  });
  await page.goto(ORIGIN);
});

after(async () => {
  await browser?.close();
});

const sha = (bytes) => createHash('sha256').update(bytes).digest('hex');

// What decode makes of payload in the page: the bytes' SHA-256 and count, or
// the refusal's kind and sentence; what is 'level' or 'run'.
const decodeInPage = (payload, what = 'level') =>
  page.evaluate(async ([p, what]) => {
    const link = await import('/level-link.mjs');
    const hex = async (b) =>
      Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', b)), (x) => x.toString(16).padStart(2, '0')).join('');
    try {
      const bytes = await link.decode(p, what);
      const again = await link.decode(await link.encode(bytes, what), what);
      return { sha: await hex(bytes), size: bytes.length, again: await hex(again) };
    } catch (error) {
      return { kind: error.kind, message: error.message, own: error instanceof link.LevelLinkError };
    }
  }, [payload, what]);

test('every accepted link gives its bytes back, and they pack to a link that does too', async () => {
  assert.ok(vectors.accept.length > 0);
  for (const { name, payload, bytes } of vectors.accept) {
    assert.deepEqual(await decodeInPage(payload), { sha: sha(bytes), size: bytes.length, again: sha(bytes) }, name);
  }
  // The longest link the tools make is one of them.
  assert.ok(vectors.accept.some((v) => v.payload.length === 1_398_528));
});

test('every refused link gives its kind and the sentence carblast-check gives', async () => {
  for (const [what, sentences] of [['level', vectors.sentences], ['run', vectors.runSentences]]) {
    assert.deepEqual(Object.fromEntries(Object.keys(sentences).map((k) => [k, link.linkSentence(k, what)])), sentences);
  }
  for (const { name, payload, kind } of vectors.refuse) {
    assert.deepEqual(await decodeInPage(payload), { kind, message: vectors.sentences[kind], own: true }, name);
    if (payload.length < 4096) {
      assert.deepEqual(await decodeInPage(payload, 'run'), { kind, message: vectors.runSentences[kind], own: true },
        `${name}, as a run link`);
    }
  }
  await assert.rejects(link.encode(new Uint8Array(link.MAX_BYTES + 1)), { kind: 'large' });
  await assert.rejects(link.encode(new Uint8Array(link.MAX_BYTES + 1), 'run'), { message: vectors.runSentences.large });
});

test('the payload is found in every form a link is pasted in', () => {
  for (const { text, payload } of vectors.paste) {
    assert.equal(link.payloadOf(text), payload, JSON.stringify(text));
  }
  for (const { text, payload } of vectors.runPaste) {
    assert.equal(link.payloadOf(text, link.RUN_KEY), payload, JSON.stringify(text));
  }
  assert.equal(link.fragmentPayload('#level=AbC'), 'AbC');
  assert.equal(link.fragmentPayload('#run=AbC'), null);
  assert.equal(link.fragmentPayload('#run=AbC', link.RUN_KEY), 'AbC');
  assert.equal(link.fragmentPayload('#other'), null);
  assert.equal(link.gameLink('http://h:1/a/editor.html?x#y', 'AbC'), 'http://h:1/a/carblast.html#level=AbC');
});

// carblast-check unlink and link against this codec, both ways.
test('carblast-check reads the links this codec makes, and this codec reads its links', async () => {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'carblast-link-'));
  try {
    const level = readFileSync(path.join(ROOT, 'dat', 'map', 'lev1.dat'));
    const made = `http://127.0.0.1:1/carblast.html#level=${await link.encode(level)}`;
    const out = path.join(folder, 'back.dat');
    execFileSync(CHECK, ['unlink', made, '-o', out]);
    assert.ok(readFileSync(out).equals(level), 'carblast-check unlink gives the level back');

    const odd = Buffer.from('1,2\r\n<b>\x00\xff');
    writeFileSync(path.join(folder, 'odd.dat'), odd);
    const fromTool = execFileSync(CHECK, ['link', path.join(folder, 'odd.dat')], { encoding: 'utf8' }).trim();
    assert.ok(Buffer.from(await link.decode(link.payloadOf(fromTool))).equals(odd));

    for (const { name, payload, kind } of vectors.refuse.filter((v) => v.payload.length < 4096)) {
      let said = '';
      try {
        execFileSync(CHECK, ['unlink', `#level=${payload}`, '-o', path.join(folder, 'x.dat')], { stdio: 'pipe' });
      } catch (error) {
        said = String(error.stderr) + String(error.stdout);
      }
      assert.ok(said.includes(vectors.sentences[kind]), `${name}: ${said}`);
    }
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
