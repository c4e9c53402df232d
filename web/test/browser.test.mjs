// The browser build played in Debian's headless Chromium as players meet it:
// a laptop window with keys, auto-repeat and a mouse, and a second visit with
// the network off (controls.test.mjs: a controller and a phone by touch). Every wait counts game frames, never wall time, except where a player
// waits for a shot.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { copyFile, mkdtemp, readFile, rm, stat, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

import { GAME_FILES, PAGE } from '../files.mjs';
import { pageUrl, startServer } from '../serve-http.mjs';
import { untilTrue } from './pages.mjs';
import {
  BORDER, BRICK, CAR_BLOCKED_X, CAR_SIZE, CAR_START, CHROMIUM, CHROMIUM_ARGS, FLOOR, at,
  driveToWall, frames, holdKey, isFloor, region, repeatsAndMouse, scoreOf, snapshot,
  untilScoreChanges, untilShown,
} from './play.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const buildDir = path.resolve(here, '..', '..', 'build', 'web');
const axePath = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

const LAPTOP = { width: 1366, height: 768 };

let server;
let browser;

before(async () => {
  await stat(path.join(buildDir, PAGE)).catch(() => {
    throw new Error(`${path.join(buildDir, PAGE)} is missing: build it with "make web"`);
  });
  server = await startServer(buildDir);
  browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
});

after(async () => {
  await browser?.close();
  await new Promise((resolve) => (server ? server.close(resolve) : resolve()));
});

// A fresh context and page; page errors and console errors are collected.
async function open(options, init) {
  const context = await browser.newContext(options);
  if (init) {
    await context.addInitScript(init);
  }
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') {
      problems.push(`console error: ${message.text()}`);
    }
  });
  await page.goto(pageUrl(server));
  await untilShown(page, 2);
  return { context, page, problems };
}

async function noAxeViolations(page, where) {
  await page.addScriptTag({ path: axePath });
  const violations = await page.evaluate(async () => {
    const result = await window.axe.run(document);
    return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
  assert.deepEqual(violations, [], `axe-core in ${where}`);
}

test('a laptop window: the picture large, crisp and whole, the page accessible', async () => {
  const { context, page, problems } = await open({ viewport: LAPTOP });
  try {
    const layout = await page.evaluate(() => {
      const box = canvas.getBoundingClientRect();
      return {
        focused: document.activeElement === canvas,
        width: box.width * devicePixelRatio,
        height: box.height * devicePixelRatio,
        bottom: box.bottom,
        touch: !document.getElementById('pad').hidden,
        keys: document.getElementById('keys').innerText,
        h1: document.querySelectorAll('h1').length,
      };
    });
    assert.ok(layout.focused, 'the canvas has the focus after loading');
    assert.ok(layout.width >= 896 && layout.height >= 672, `picture ${layout.width} x ${layout.height}`);
    assert.ok(layout.bottom <= LAPTOP.height, 'the whole picture is in the window');
    assert.equal(layout.touch, false, 'no touch controls without a touch screen');
    assert.match(layout.keys, /Esc/);
    assert.equal(layout.h1, 1);

    // Crisp: along a row of the shown picture, each edge between two source
    // pixels blends at most one screen pixel (plain bilinear smears each
    // edge over two or more). The row chosen lies inside three equal source
    // rows, so no vertical blending mixes in.
    const box = await page.locator('#canvas').boundingBox();
    const png = await page.screenshot({ clip: box, type: 'png' });
    const crisp = await page.evaluate(async (data) => {
      const source = Module.picture.getContext('2d').getImageData(0, 0, 640, 480).data;
      const rowOf = (y) => source.slice(y * 640 * 4, (y + 1) * 640 * 4).join();
      let ys = 100;
      const edgesOf = (y) => {
        let edges = 0;
        for (let x = 1; x < 640; ++x) {
          const i = (y * 640 + x) * 4;
          edges += source[i] !== source[i - 4] || source[i + 1] !== source[i - 3] || source[i + 2] !== source[i - 2];
        }
        return edges;
      };
      while (ys < 400 && !(rowOf(ys - 1) === rowOf(ys) && rowOf(ys) === rowOf(ys + 1) && edgesOf(ys) >= 10)) {
        ++ys;
      }
      const colours = new Set();
      for (let x = 0; x < 640; ++x) {
        const i = (ys * 640 + x) * 4;
        colours.add(`${source[i]},${source[i + 1]},${source[i + 2]}`);
      }
      const image = await createImageBitmap(new Blob([new Uint8Array(data)], { type: 'image/png' }));
      const shown = new OffscreenCanvas(image.width, image.height).getContext('2d');
      shown.drawImage(image, 0, 0);
      const y = Math.round(((ys + 0.5) * image.height) / 480 - 0.5);
      const px = shown.getImageData(0, y, image.width, 1).data;
      let blended = 0;
      for (let x = 0; x < image.width; ++x) {
        blended += !colours.has(`${px[x * 4]},${px[x * 4 + 1]},${px[x * 4 + 2]}`);
      }
      return { ys, edges: edgesOf(ys), blended };
    }, [...png]);
    assert.ok(crisp.edges >= 10, `a source row with edges: ${JSON.stringify(crisp)}`);
    assert.ok(crisp.blended <= crisp.edges, `at most one blended pixel per edge: ${JSON.stringify(crisp)}`);

    await noAxeViolations(page, 'the laptop layout');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('a small window: the picture still fits it whole, the key list goes below, and Space does not scroll', async () => {
  const { context, page, problems } = await open({ viewport: LAPTOP });
  try {
    await page.setViewportSize({ width: 700, height: 420 });
    await page.waitForFunction(() => canvas.getBoundingClientRect().height <= 420);
    const small = await page.evaluate(() => {
      const box = canvas.getBoundingClientRect();
      return { width: box.width, height: box.height, scrolls: document.documentElement.scrollHeight > innerHeight };
    });
    assert.deepEqual(small, { width: 560, height: 420, scrolls: true });
    await page.keyboard.press('Space');
    await untilShown(page, (await frames(page)) + 2);
    assert.equal(await page.evaluate(() => window.scrollY), 0, 'Space does not scroll the page');
    await page.setViewportSize(LAPTOP);
    await page.waitForFunction(() => canvas.getBoundingClientRect().height === 768);

    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('on a laptop the keys drive and turn the car, and a Ctrl tap after seconds of auto-repeat fires at once', async () => {
  const { context, page, problems } = await open({ viewport: LAPTOP });
  try {
    const start = await snapshot(page);
    assert.deepEqual(at(start, 0, 1), BORDER, 'the level is drawn in the VGA palette');
    assert.deepEqual(at(start, 13, 1), BRICK);
    const carAtStart = region(start, CAR_START.x, CAR_START.y, CAR_SIZE, CAR_SIZE);
    assert.ok(carAtStart.flat().some((c) => c !== FLOOR.join(',')), 'the car is drawn at its start');

    // Backwards to the wall, then right turns on the arrow and the keypad
    // by turns until the car faces the wall.
    let turns = 0;
    const carEast = await driveToWall(page, (what, count) =>
      holdKey(page, what === 'down' ? 'ArrowDown' : ++turns % 2 ? 'ArrowRight' : 'Numpad6', count));
    const afterTurn = await snapshot(page);
    for (let x = CAR_START.x; x < CAR_BLOCKED_X; ++x) {
      for (let y = CAR_START.y; y < CAR_START.y + CAR_SIZE; ++y) {
        assert.ok(isFloor(at(afterTurn, x, y)), `the car has left cell (${x}, ${y})`);
      }
    }
    assert.ok(turns >= 2, 'the keypad turned the car too');
    assert.notDeepEqual(afterTurn.status, start.status, 'the status line shows the new place');
    assert.deepEqual(region(afterTurn, CAR_BLOCKED_X, CAR_START.y, CAR_SIZE, CAR_SIZE), carEast);

    // Four seconds of auto-repeat and mouse moves, then a Ctrl tap: the shot
    // comes at once, not after the queued repeats and moves.
    const sent = await repeatsAndMouse(page, 'ArrowUp', 4000);
    // Well above the one event a frame that the game takes (40 in 4 s).
    assert.ok(sent.repeats >= 40 && sent.moves >= 80, `${sent.repeats} repeats, ${sent.moves} moves`);
    const before = scoreOf(await snapshot(page));
    await page.keyboard.down('ControlLeft');
    await page.keyboard.up('ControlLeft');
    // Within a second of game time: the shot's frames, not the queue's.
    const delay = await untilScoreChanges(page, before, 10);
    assert.ok(delay !== null, 'the score changed within 10 frames (1 s) of the Ctrl tap');
    const afterShot = await snapshot(page);
    for (let x = CAR_BLOCKED_X + CAR_SIZE; x <= CAR_BLOCKED_X + CAR_SIZE + 2; ++x) {
      for (let y = 1; y <= 5; ++y) {
        assert.ok(!isFloor(at(afterTurn, x, y)), `cell (${x}, ${y}) was wall`);
        assert.ok(isFloor(at(afterShot, x, y)), `cell (${x}, ${y}) was blasted`);
      }
    }

    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('Esc ends the game: the last picture stays, dimmed, nothing runs, and Play again downloads nothing', async () => {
  const { context, page, problems } = await open({ viewport: LAPTOP });
  try {
    const playing = await snapshot(page);
    // Esc: the last picture, with the score, stays, dimmed.
    await page.keyboard.down('Escape');
    await page.waitForFunction(() => Module.ended, null, { polling: 5, timeout: 5_000 });
    await page.keyboard.up('Escape');
    const end = await page.evaluate(() => ({
      code: Module.exitCode,
      dimmed: canvas.classList.contains('ended') && !canvas.hidden,
      message: document.getElementById('ended').innerText,
      focus: document.activeElement.id,
      frames: Module.frames,
    }));
    assert.equal(end.code, 0);
    assert.ok(end.dimmed, 'the last picture stays, dimmed');
    assert.match(end.message, /The game has ended/);
    assert.equal(end.focus, 'again');
    assert.equal(scoreOf(await snapshot(page)), scoreOf(playing), 'the final score is still shown');
    // Twenty of the browser's own frames later, no game frame has come.
    await page.evaluate(() => new Promise((resolve) => {
      let n = 0;
      const tick = () => (++n >= 20 ? resolve() : requestAnimationFrame(tick));
      requestAnimationFrame(tick);
    }));
    assert.equal(await frames(page), end.frames, 'nothing runs once the game has ended');

    // Play again: the offline copy serves every file, nothing is downloaded.
    await page.evaluate(() => navigator.serviceWorker.ready);
    const fromNetwork = [];
    page.on('response', (response) => {
      if (!response.fromServiceWorker() && /carblast\.(js|wasm|data)$/.test(response.url())) {
        fromNetwork.push(response.url());
      }
    });
    await Promise.all([page.waitForEvent('load'), page.click('#again')]);
    await untilShown(page, 2);
    assert.equal(await page.evaluate(() => Module.ended), false, 'starting again gives a new game');
    assert.deepEqual(fromNetwork, [], 'Play again downloads nothing');
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
});

test('after one visit the game starts offline, and a new build comes with the next visit', async () => {
  // A copy of the build that can be changed as a new build would change it.
  const copy = await mkdtemp(path.join(os.tmpdir(), 'carblast-web-'));
  for (const name of [...GAME_FILES, 'sw.js']) {
    await copyFile(path.join(buildDir, name), path.join(copy, name));
  }
  const copyServer = await startServer(copy);
  const context = await browser.newContext({ viewport: LAPTOP });
  try {
    const page = await context.newPage();
    await page.goto(pageUrl(copyServer));
    await untilShown(page, 2);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);

    // A new build: another page and another version in the service worker.
    const html = await readFile(path.join(copy, 'carblast.html'), 'utf8');
    await writeFile(path.join(copy, 'carblast.html'), html.replace('<title>carblast</title>', '<title>carblast, rebuilt</title>'));
    const worker = await readFile(path.join(copy, 'sw.js'), 'utf8');
    await writeFile(path.join(copy, 'sw.js'), worker.replace(/const VERSION = '[^']*'/, "const VERSION = 'rebuilt'"));
    await page.reload();
    // The new worker has installed its cache, taken over and dropped the old one.
    await untilTrue(page, async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      return (await caches.keys()).join() === 'carblast-rebuilt' && Boolean(registration?.active) &&
        !registration.installing && !registration.waiting;
    });
    await page.reload();
    assert.equal(await page.title(), 'carblast, rebuilt', 'the visit after a rebuild shows the new build');

    await context.setOffline(true);
    await page.reload();
    await untilShown(page, 5);
    assert.equal(await page.title(), 'carblast, rebuilt');
    assert.equal(await page.evaluate(() => document.getElementById('problem').hidden), true);
  } finally {
    await context.close();
    await new Promise((resolve) => copyServer.close(resolve));
    await rm(copy, { recursive: true, force: true });
  }
});


test('failures are told in a player\'s words', async () => {
  const context = await browser.newContext({ viewport: LAPTOP });
  try {
    const page = await context.newPage();
    await page.route('**/carblast.data', (route) => route.fulfill({ status: 404, body: '' }));
    await page.goto(pageUrl(server));
    await page.waitForSelector('#problem:not([hidden])', { timeout: 10_000 });
    assert.match(await page.innerText('#problem'), /could not be loaded.*reload/);

    const noWasm = await context.newPage();
    await noWasm.addInitScript(() => { delete window.WebAssembly; });
    await noWasm.goto(pageUrl(server));
    await noWasm.waitForSelector('#problem:not([hidden])', { timeout: 10_000 });
    assert.match(await noWasm.innerText('#problem'), /WebAssembly/);

    const noScript = await browser.newContext({ viewport: LAPTOP, javaScriptEnabled: false });
    const off = await noScript.newPage();
    await off.goto(pageUrl(server));
    assert.match(await off.innerText('body'), /needs JavaScript/);
    await noScript.close();
  } finally {
    await context.close();
  }
});
